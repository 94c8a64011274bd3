#!/usr/bin/env python3
"""Start-up benchmark: Zelvo against a bare WebKitGTK host (one GTK window,
one web view) as the floor, on a virtual display, loading the same local
HTTPS page. For each program, five runs, alternating: time from exec to the
window being mapped, time from exec to the page's load event, and RSS and PSS
summed over the program's whole process tree once they have settled.
Prints medians and Zelvo's ratios to the floor.

    bench/startup_bench.py        (makes its own build in build/bench)
"""

import os
import pathlib
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import Display, TestServer, wait_until  # noqa: E402

RUNS = 5


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def build(build_dir, port, cert):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    f"-DZELVO_APP_HOST=localhost:{port}", f"-DZELVO_TRUSTED_TEST_CERT={cert}"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "4", "--target", "zelvo", "bare_webkit_host"],
                   check=True, stdout=subprocess.DEVNULL)


def make_certificate(folder):
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    return cert, key


def process_tree(pid):
    pids, pending = [], [pid]
    while pending:
        current = pending.pop()
        pids.append(current)
        for task in pathlib.Path(f"/proc/{current}/task").glob("*"):
            children = (task / "children").read_text().split()
            pending.extend(int(child) for child in children)
    return pids


def memory_kib(pid):
    """RSS and PSS summed over the process tree."""
    rss = pss = 0
    for member in process_tree(pid):
        try:
            for line in pathlib.Path(f"/proc/{member}/smaps_rollup").read_text().splitlines():
                name, _, value = line.partition(":")
                if name == "Rss":
                    rss += int(value.split()[0])
                elif name == "Pss":
                    pss += int(value.split()[0])
        except FileNotFoundError:
            pass
    return rss, pss


def settled_memory(pid, deadline=20.0):
    """Samples until PSS changes by under 1% across three samples."""
    samples = []
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        samples.append(memory_kib(pid))
        last = [pss for _, pss in samples[-3:]]
        if len(last) == 3 and max(last) - min(last) <= 0.01 * max(last):
            break
        time.sleep(0.5)
    return samples[-1]


def one_run(display, server, command, title, env):
    server.forget()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until("the window", lambda: display.windows_named(title), interval=0.005)
        mapped = time.monotonic() - start
        loaded = server.report("load-event")["received"] - start
        rss, pss = settled_memory(process.pid)
        return {"mapped": mapped, "load": loaded, "rss": rss / 1024, "pss": pss / 1024}
    finally:
        process.kill()
        process.wait()


def main():
    with tempfile.TemporaryDirectory(prefix="zelvo-bench-") as scratch:
        scratch = pathlib.Path(scratch)
        cert, key = make_certificate(scratch)
        port = free_port()
        build_dir = ROOT / "build" / "bench"
        build(build_dir, port, cert)
        display = Display()
        server = TestServer(port, str(cert), str(key))
        server.scenario = "persist"
        page = f"https://localhost:{port}/?minimal=1"
        programs = {  # name: (command, window title)
            "bare WebKitGTK host": ([str(build_dir / "bench" / "bare_webkit_host"), page], "Bare WebKitGTK host"),
            "Zelvo": ([str(build_dir / "src" / "zelvo")], "Zelvo"),
        }
        results = {name: [] for name in programs}
        try:
            for run in range(RUNS):
                for name, (command, title) in programs.items():
                    data = scratch / f"{name}-{run}".replace(" ", "-")
                    data.mkdir()
                    env = dict(display.env, XDG_DATA_HOME=str(data / "share"), XDG_CACHE_HOME=str(data / "cache"),
                               HOME=str(data))
                    results[name].append(one_run(display, server, command, title, env))
        finally:
            server.close()
            display.close()

    medians = {name: {key: statistics.median(r[key] for r in runs) for key in runs[0]}
               for name, runs in results.items()}
    floor, zelvo = medians["bare WebKitGTK host"], medians["Zelvo"]
    print(f"{'median of ' + str(RUNS) + ' runs':24} {'mapped s':>9} {'load s':>8} {'RSS MiB':>9} {'PSS MiB':>9}")
    for name, m in medians.items():
        print(f"{name:24} {m['mapped']:9.3f} {m['load']:8.3f} {m['rss']:9.1f} {m['pss']:9.1f}")
    print(f"{'Zelvo / floor':24} " + " ".join(f"{zelvo[k] / floor[k]:{w}.3f}"
                                             for k, w in (("mapped", 9), ("load", 8), ("rss", 9), ("pss", 9))))


if __name__ == "__main__":
    main()
