#!/usr/bin/env python3
"""Bridge calls while a crowd of connections trickles its request heads.

Starts build/cuvelo --serve on a free loopback port (a temporary home), then measures one bridge
call (GetCurrentFilePath) on a new connection per call, as a page opening fresh sockets makes it,
and on one reused connection: first alone, then while CROWD connections (default 500) each send
one header line every 2 s and never finish their head. Prints p50/p99 of each, the calls that
failed (a 503 or no answer), how many of the crowd were open while the calls ran, and when the
host had cut every trickling connection (it holds a request head to 10 s).

    python3 bench/browser_host_trickle.py [--build build] [--crowd 500] [--samples 300]

Exit status 1 when any call failed or a trickling connection outlived 30 s.
"""

import argparse
import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

TIMEOUT = 10.0
LINE_EVERY = 2.0


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


class Crowd:
    """CROWD sockets, each sending a header line every LINE_EVERY s; notes when each is cut."""

    def __init__(self, port, count):
        self.port = port
        self.count = count
        self.opened = time.monotonic()
        self.cut_at = {}
        self.stop = threading.Event()
        self.socks = []
        for _ in range(count):
            s = socket.create_connection(("127.0.0.1", port))
            s.setblocking(False)
            s.send(f"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode())
            self.socks.append(s)
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        line = 0
        while not self.stop.wait(LINE_EVERY) and len(self.cut_at) < self.count:
            line += 1
            for i, s in enumerate(self.socks):
                if i in self.cut_at:
                    continue
                try:
                    while True:
                        data = s.recv(4096)
                        if not data:
                            raise ConnectionError
                except BlockingIOError:
                    try:
                        s.send(f"X-Line-{line}: a\r\n".encode())
                        continue
                    except OSError:
                        pass
                except OSError:
                    pass
                self.cut_at[i] = time.monotonic() - self.opened

    def close(self):
        self.stop.set()
        self.thread.join()
        for s in self.socks:
            s.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    ap.add_argument("--crowd", type=int, default=500)
    ap.add_argument("--samples", type=int, default=300)
    opts = ap.parse_args()
    build = os.path.abspath(opts.build)

    root = tempfile.mkdtemp(prefix="cuvelo-trickle-")
    env = dict(os.environ)
    for key, sub in [("HOME", "home"), ("XDG_RUNTIME_DIR", "runtime"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_DOCUMENTS_DIR", "documents")]:
        env[key] = os.path.join(root, sub)
        os.makedirs(env[key], mode=0o700)
    app = subprocess.Popen([os.path.join(build, "cuvelo"), "--serve", "--port", "0"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    failed = 0
    try:
        m = None
        deadline = time.monotonic() + 20
        while m is None and time.monotonic() < deadline:
            m = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", app.stdout.readline())
        if m is None:
            raise SystemExit("cuvelo did not start")
        port, token = int(m.group(1)), m.group(2)
        headers = {"Authorization": f"Bearer {token}", "Content-Type": "application/json"}
        body = json.dumps({"name": "GetCurrentFilePath", "args": []})

        def call(conn):
            conn.request("POST", "/bridge/call", body, headers)
            res = conn.getresponse()
            res.read()
            return res.status == 200

        def measure():
            nonlocal failed
            fresh, reused = [], []
            kept = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
            for _ in range(opts.samples):
                for out, conn in ((fresh, None), (reused, kept)):
                    c = conn or http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
                    t = time.perf_counter()
                    try:
                        ok = call(c)
                    except OSError:
                        ok = False
                        if conn is not None:
                            kept.close()
                    if ok:
                        out.append((time.perf_counter() - t) * 1000.0)
                    else:
                        failed += 1
                    if conn is None:
                        c.close()
            kept.close()
            return fresh, reused

        rows = [("alone",) + measure()]
        crowd = Crowd(port, opts.crowd)
        time.sleep(LINE_EVERY + 0.5)  # the trickler has seen which of them the host cut at once
        open_before = crowd.count - len(crowd.cut_at)
        rows.append((f"{opts.crowd} trickling",) + measure())
        time.sleep(LINE_EVERY + 0.5)  # still well within their 10 s
        open_after = crowd.count - len(crowd.cut_at)
        while len(crowd.cut_at) < crowd.count and time.monotonic() - crowd.opened < 30:
            time.sleep(0.5)
        crowd.close()

        print(f"{'':>16}  {'new connection p50/p99':>24}  {'reused p50/p99':>18}")
        for name, fresh, reused in rows:
            def cell(v):
                return f"{percentile(v, 50):.2f} / {percentile(v, 99):.2f} ms" if v else "none"
            print(f"{name:>16}  {cell(fresh):>24}  {cell(reused):>18}")
        cut = sorted(crowd.cut_at.values())
        print(f"trickling connections open while measuring: {open_before} before, "
              f"{open_after} after (each new connection beyond the share cuts the oldest)")
        print(f"calls that failed: {failed}")
        print(f"trickling connections cut: {len(cut)} of {crowd.count}" +
              (f", the last after {cut[-1]:.1f} s" if cut else ""))
        if failed or len(cut) < crowd.count:
            raise SystemExit(1)
    finally:
        app.terminate()
        try:
            app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
