#!/usr/bin/env python3
"""Resident memory of the browser host across loads and saves of a large plan.

Starts build/vmix-sim and build/cuvelo --serve on free loopback ports (settings in a temporary
home pointing the main vMix instance at the stand-in), saves a plan of 2,000 cues with five
commands each through SavePlanToPath, then reads the host's VmRSS (/proc/<pid>/status):

    after the first LoadPlanFromPath of the plan,
    after 50 more loads,
    after 50 SavePlanToPath of it,

each 1.5 s after the last call (--settle: the program hands freed pages back within a second),
with the p50 of each call, and the p50 and p99 of a SendVmixCommand press made every 5 ms from
another process while the loads run (an allocator with one lock for every thread makes the
press wait behind a plan being loaded). One host is started per variant, in the same run:

    as built            the program as it is: jemalloc, freed pages returned within a second
    jemalloc defaults   MALLOC_CONF with jemalloc's own decay (freed pages kept for 10 s)
    glibc               build/bench/cuvelo_system_heap, the program without jemalloc: glibc's
                        allocator with its defaults (the program before)
    glibc arenas=1, 2   the same with MALLOC_ARENA_MAX
    mimalloc            preloaded into that one, with its defaults (when installed)

    python3 bench/plan_memory.py [--build build] [--cues 2000] [--rounds 50] [--variants a,b]
                                 [--extra NAME:VAR=VALUE,...]

build/bench/cuvelo_system_heap comes with the benchmarks' build. Prints a table; the ratio
columns are against the first load of the same host and against the call times of the "glibc"
variant.
"""

import argparse
import http.client
import json
import multiprocessing
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0

MIMALLOC = "/usr/lib/x86_64-linux-gnu/libmimalloc.so.2"
SYSTEM = os.path.join("bench", "cuvelo_system_heap")  # the program without jemalloc


def variants():
    """(name, program under the build folder, environment)."""
    out = [("as built", "cuvelo", {}),
           ("jemalloc defaults", "cuvelo", {"MALLOC_CONF": "background_thread:false,dirty_decay_ms:10000,muzzy_decay_ms:0"}),
           ("glibc", SYSTEM, {})]
    out += [(f"glibc arenas={n}", SYSTEM, {"MALLOC_ARENA_MAX": str(n)}) for n in (1, 2)]
    if os.path.exists(MIMALLOC):
        out.append(("mimalloc", SYSTEM, {"LD_PRELOAD": MIMALLOC}))
    return out


def make_plan(cues, per_cue):
    """Like bench/page/page_bench.ts's makePlan, over made-up inputs."""
    functions = ["Cut", "Fade", "PreviewInput", "Merge", "Wipe"]
    rows = []
    for c in range(1, cues + 1):
        commands = []
        for n in range(per_cue):
            key = f"3c6f0a52-8d0e-4a57-9c64-{100000000000 + (c + n) % 40:012d}"
            fn = functions[n % len(functions)]
            title = f"Input {(c + n) % 40 + 1}"
            commands.append({
                "id": f"cmd_{c}_{n}", "name": f"{fn} {title}", "vmixCommand": fn,
                "vmixInput": key,
                "vmixInputData": {"key": key, "number": (c + n) % 40 + 1, "title": title,
                                  "type": "Capture"},
                "params": {}, "description": "", "category": "transition",
                "apiCall": f"Function={fn}&Input={key}", "created": "2026-12-15T10:00:00.000Z",
                "inputKey": key, "inputTitle": title, "savedDurationMs": 5000,
            })
        rows.append({
            "id": f"cue_{c}", "pos": c, "laenge": "00:25", "zeit": "", "zeit_bis": "",
            "live_grafik": f"Cue {c}", "live_grafik_color": ["Blau", "Rot", "Grün", "Gelb"][c % 4],
            "beitrag": f"Segment {c}", "sendeort": "", "velmar_tv": "", "vmix_effect": "",
            "vmix_input": "", "notes": "", "technical_notes": "", "vmixCommands": commands,
        })
    return {
        "name": "Bench", "description": "",
        "header": {"sendung": "BENCH", "datum": "15.12.2026", "von": "20:00:00",
                   "bis": "23:00:00", "laenge": "3:00:00", "termine": []},
        "cues": rows,
    }


def start(cmd, env, pattern, timeout=20.0):
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        m = re.search(pattern, line)
        if m:
            return proc, m
    proc.kill()
    raise SystemExit(f"{cmd[0]} did not start")


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    raise RuntimeError("no VmRSS")


class Host:
    def __init__(self, port, token):
        self.conn = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
        self.headers = {"Authorization": f"Bearer {token}", "Content-Type": "application/json"}

    def call(self, name, body):
        self.conn.request("POST", "/bridge/call", body, self.headers)
        res = self.conn.getresponse()
        data = res.read()
        if res.status != 200:
            raise RuntimeError(f"{name}: HTTP {res.status} {data[:200]!r}")
        reply = json.loads(data)
        if not reply.get("ok"):
            raise RuntimeError(f"{name}: {reply.get('error')}")


def press_loop(port, token, stop, out):
    """SendVmixCommand every 5 ms on a connection of its own until `stop` is set."""
    host = Host(port, token)
    body = json.dumps({"name": "SendVmixCommand", "args": ["main", "Cut", {"Input": "1"}]})
    times = []
    while not stop.is_set():
        t = time.perf_counter()
        host.call("SendVmixCommand", body)
        times.append((time.perf_counter() - t) * 1000.0)
        time.sleep(0.005)
    out.put(times)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


def measure(build, program, env, plan_text, rounds, settle):
    root = tempfile.mkdtemp(prefix="cuvelo-memory-")
    env = dict(env)
    for key, sub in [("HOME", "home"), ("XDG_RUNTIME_DIR", "runtime"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_DOCUMENTS_DIR", "documents")]:
        env[key] = os.path.join(root, sub)
        os.makedirs(env[key], mode=0o700)
    procs = []
    try:
        sim_env = {k: v for k, v in env.items() if k != "LD_PRELOAD"}
        sim, m = start([os.path.join(build, "vmix-sim"), "--http-port", "0", "--tcp-port", "0"],
                       sim_env, r"http=127\.0\.0\.1:(\d+)")
        procs.append(sim)
        config = os.path.join(env["XDG_DOCUMENTS_DIR"], "Cuvelo", "config")
        os.makedirs(config)
        with open(os.path.join(config, "config.yaml"), "w") as f:
            f.write(f"vmix_main:\n  ip: 127.0.0.1\n  port: {m.group(1)}\n  enabled: true\n"
                    "  use_mock_file: false\n  mock_file_path: \"\"\nsnapshot_proxy_enabled: false\n")
        os.chmod(os.path.join(config, "config.yaml"), 0o600)
        app, m = start([os.path.join(build, program), "--serve", "--port", "0"], env,
                       r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)")
        procs.append(app)
        host = Host(int(m.group(1)), m.group(2))
        path = os.path.join(root, "bench.cuvelo")
        save = json.dumps({"name": "SavePlanToPath", "args": [None, path]}).replace(
            "null", plan_text, 1)
        load = json.dumps({"name": "LoadPlanFromPath", "args": [path]})

        started = rss_mb(app.pid)
        host.call("SavePlanToPath", save)
        host.call("LoadPlanFromPath", load)
        time.sleep(settle)
        first = rss_mb(app.pid)

        def timed(name, body):
            out = []
            for _ in range(rounds):
                t = time.perf_counter()
                host.call(name, body)
                out.append((time.perf_counter() - t) * 1000.0)
            return out

        stop = multiprocessing.Event()
        pressed = multiprocessing.Queue()
        presser = multiprocessing.Process(target=press_loop,
                                          args=(int(m.group(1)), m.group(2), stop, pressed))
        presser.start()
        loads = timed("LoadPlanFromPath", load)
        stop.set()
        presses = pressed.get(timeout=TIMEOUT)
        presser.join()
        time.sleep(settle)
        after_loads = rss_mb(app.pid)
        saves = timed("SavePlanToPath", save)
        time.sleep(settle)
        after_saves = rss_mb(app.pid)
        return {"start": started, "first": first, "loads": after_loads, "saves": after_saves,
                "load_ms": statistics.median(loads), "save_ms": statistics.median(saves),
                "press_p50": statistics.median(presses), "press_p99": percentile(presses, 99)}
    finally:
        for p in reversed(procs):
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(root, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    ap.add_argument("--cues", type=int, default=2000)
    ap.add_argument("--rounds", type=int, default=50)
    ap.add_argument("--settle", type=float, default=1.5,
                    help="seconds from the last call to reading the memory")
    ap.add_argument("--variants", help="comma-separated names of the variants to run")
    ap.add_argument("--extra", action="append", default=[], metavar="NAME:VAR=VALUE,...",
                    help="one more variant: the program with these variables set")
    opts = ap.parse_args()
    build = os.path.abspath(opts.build)
    plan_text = json.dumps(make_plan(opts.cues, 5))
    chosen = variants()
    if opts.variants:
        wanted = opts.variants.split(",")
        chosen = [v for v in chosen if v[0] in wanted]
    for extra in opts.extra:
        name, _, assignments = extra.partition(":")
        # A comma before the next NAME= separates assignments; others belong to the value.
        pairs = [a.split("=", 1) for a in re.split(r",(?=[A-Z_][A-Z0-9_]*=)", assignments)]
        chosen.append((name, "cuvelo", dict(pairs)))
    base_env = {k: v for k, v in os.environ.items()
                if k not in ("MALLOC_ARENA_MAX", "LD_PRELOAD", "MALLOC_CONF")}
    results = []
    for name, program, extra in chosen:
        results.append((name, measure(build, program, dict(base_env, **extra), plan_text,
                                      opts.rounds, opts.settle)))
        r = results[-1][1]
        print(f"  {name}: first load {r['first']:.0f} MB, after loads {r['loads']:.0f} MB, "
              f"after saves {r['saves']:.0f} MB", file=sys.stderr)

    reference = dict(results).get("glibc", results[0][1])
    print(f"{opts.cues} cues, {opts.rounds} loads then {opts.rounds} saves; resident memory in MB")
    print(f"{'variant':18s} {'start':>6s} {'1st load':>8s} {'+loads':>7s} {'+saves':>7s} "
          f"{'end/1st':>7s} {'load p50':>9s} {'save p50':>9s} {'load/glibc':>10s} {'save/glibc':>10s} "
          f"{'press p50':>9s} {'press p99':>9s}")
    for name, r in results:
        print(f"{name:18s} {r['start']:6.0f} {r['first']:8.0f} {r['loads']:7.0f} {r['saves']:7.0f} "
              f"{r['saves'] / r['first']:7.2f} {r['load_ms']:7.1f}ms {r['save_ms']:7.1f}ms "
              f"{r['load_ms'] / reference['load_ms']:10.2f} {r['save_ms'] / reference['save_ms']:10.2f} "
              f"{r['press_p50']:7.2f}ms {r['press_p99']:7.2f}ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
