#!/usr/bin/env python3
"""The browser host under a loop of calls, as a page and a tablet script would make them.

Starts build/vmix-sim and build/cuvelo --serve on free loopback ports (settings in a temporary
home pointing the main vMix instance at the stand-in), then:

1. latency on one reused connection: a bridge call, a SendVmixCommand through the bridge, the
   same function as a GET through the pass-through (/vmix/127.0.0.1:<port>/api/...: the page's
   press), and a direct GET of it to vmix-sim (the floor): p50 and p99 of each;
2. a soak: N calls (default 5000) alternating between reused connections and new ones, bridge
   calls and SendVmixCommand; every call must answer within 10 s.

    python3 bench/browser_host_soak.py [--build build] [--calls 5000] [--no-command-log]

`--calls 0` measures the latencies alone.

The host's standard output is a pipe this script stops reading after the address line, as a
launcher that ignores it would: logging must not hold up the calls then.

Exit status 1 when any call did not answer or failed.
"""

import argparse
import http.client
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TIMEOUT = 10.0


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


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


class Host:
    def __init__(self, port, token):
        self.port = port
        self.headers = {"Authorization": f"Bearer {token}", "Content-Type": "application/json"}

    def connection(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=TIMEOUT)

    def call(self, conn, name, args):
        conn.request("POST", "/bridge/call", json.dumps({"name": name, "args": args}), self.headers)
        res = conn.getresponse()
        body = res.read()
        if res.status != 200:
            raise RuntimeError(f"{name}: HTTP {res.status} {body[:200]!r}")
        reply = json.loads(body)
        if not reply.get("ok"):
            raise RuntimeError(f"{name}: {reply.get('error')}")
        return reply.get("result")


STACKS = None


def dump_stacks(pid):
    """On a call without an answer: every thread of the host, for the report."""
    if STACKS and shutil.which("gdb"):
        with open(STACKS, "w") as out:
            subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                           stdout=out, stderr=subprocess.STDOUT, timeout=60)
        print(f"stacks of the host written to {STACKS}")


def timed(fn, n):
    out = []
    for _ in range(n):
        t = time.perf_counter()
        fn()
        out.append((time.perf_counter() - t) * 1000.0)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    ap.add_argument("--calls", type=int, default=5000)
    ap.add_argument("--samples", type=int, default=300)
    ap.add_argument("--no-command-log", action="store_true",
                    help="switch the command log off: shows what its flush to disk costs a call")
    ap.add_argument("--stacks", help="on a call without an answer, write the host's threads here")
    opts = ap.parse_args()
    global STACKS
    STACKS = opts.stacks
    build = os.path.abspath(opts.build)

    root = tempfile.mkdtemp(prefix="cuvelo-soak-")
    env = dict(os.environ)
    for key, sub in [("HOME", "home"), ("XDG_RUNTIME_DIR", "runtime"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_DOCUMENTS_DIR", "documents")]:
        env[key] = os.path.join(root, sub)
        os.makedirs(env[key], mode=0o700)
    procs = []
    try:
        sim, m = start([os.path.join(build, "vmix-sim"), "--http-port", "0", "--tcp-port", "0"], env,
                       r"http=127\.0\.0\.1:(\d+)")
        procs.append(sim)
        sim_port = int(m.group(1))
        config = os.path.join(env["XDG_DOCUMENTS_DIR"], "Cuvelo", "config")
        os.makedirs(config)
        with open(os.path.join(config, "config.yaml"), "w") as f:
            f.write(f"vmix_main:\n  ip: 127.0.0.1\n  port: {sim_port}\n  enabled: true\n"
                    "  use_mock_file: false\n  mock_file_path: \"\"\nsnapshot_proxy_enabled: false\n")
            if opts.no_command_log:
                f.write("enable_command_logging: false\n")
        os.chmod(os.path.join(config, "config.yaml"), 0o600)
        app, m = start([os.path.join(build, "cuvelo"), "--serve", "--port", "0"], env,
                       r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)")
        procs.append(app)
        host = Host(int(m.group(1)), m.group(2))

        send_args = ["main", "Cut", {"Input": "1"}]
        conn = host.connection()
        direct = http.client.HTTPConnection("127.0.0.1", sim_port, timeout=TIMEOUT)

        def direct_get():
            direct.request("GET", "/api/?Function=Cut&Input=1")
            res = direct.getresponse()
            res.read()
            if res.status != 200:
                raise RuntimeError(f"direct GET: HTTP {res.status}")

        def pass_through_get():
            conn.request("GET", f"/vmix/127.0.0.1:{sim_port}/api/?Function=Cut&Input=1", headers=host.headers)
            res = conn.getresponse()
            res.read()
            if res.status != 200:
                raise RuntimeError(f"pass-through GET: HTTP {res.status}")

        def guarded(fn):
            def run():
                try:
                    fn()
                except TimeoutError:
                    dump_stacks(app.pid)
                    raise
            return run

        for _ in range(20):  # warm both paths
            host.call(conn, "SendVmixCommand", send_args)
            pass_through_get()
            direct_get()
        rows = [
            ("bridge call (GetRecentFiles)", timed(guarded(lambda: host.call(conn, "GetRecentFiles", [])), opts.samples)),
            ("SendVmixCommand via bridge", timed(guarded(lambda: host.call(conn, "SendVmixCommand", send_args)), opts.samples)),
            ("pass-through GET", timed(guarded(pass_through_get), opts.samples)),
            ("direct GET to vmix-sim", timed(direct_get, opts.samples)),
        ]
        floor = statistics.median(rows[-1][1])
        print(f"reused connection, {opts.samples} samples each:")
        for name, values in rows:
            p50, p99 = statistics.median(values), percentile(values, 99)
            print(f"  {name:34s} p50 {p50:7.3f} ms  p99 {p99:7.3f} ms  p50/direct {p50 / floor:6.2f}"
                  f"  p99/direct {p99 / percentile(rows[-1][1], 99):6.2f}")
        conn.close()
        direct.close()

        # The soak: reused connections (four kept open) and new ones, in turn.
        kept = [host.connection() for _ in range(4)]
        failures = []
        slowest = 0.0
        started = time.monotonic()
        for i in range(opts.calls):
            fresh = i % 3 == 0
            c = host.connection() if fresh else kept[i % 4]
            name, args = ("SendVmixCommand", send_args) if i % 2 == 0 else ("GetRecentFiles", [])
            t = time.perf_counter()
            try:
                host.call(c, name, args)
            except Exception as e:  # noqa: BLE001 - every kind of failure counts
                failures.append(f"call {i} ({'new' if fresh else 'reused'} connection, {name}): {e!r}")
                if isinstance(e, TimeoutError) and len(failures) == 1:
                    dump_stacks(app.pid)
                if not fresh:
                    c.close()
            slowest = max(slowest, (time.perf_counter() - t) * 1000.0)
            if fresh:
                c.close()
        elapsed = time.monotonic() - started
        for c in kept:
            c.close()
        print(f"soak: {opts.calls} calls in {elapsed:.1f} s, slowest {slowest:.1f} ms, "
              f"{len(failures)} without a good answer")
        for f in failures[:20]:
            print("  " + f)
        return 1 if failures else 0
    finally:
        for p in reversed(procs):
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
