#!/usr/bin/env python3
"""Zelvo against a bare WebKitGTK host (one GTK window, one web view) as the
floor, on a virtual display, both showing the same local HTTPS clock page
that ticks every second. The programs run one at a time, interleaved (the
order alternating from run to run), each in a fresh home folder; every run
records the machine's load beside its figures.

Start-up: exec to the window being mapped, exec to the page's load event,
RSS/PSS/USS and the number of processes of the program's whole process tree
once its memory has settled, and close (Alt+F4) to the whole tree being gone.
Steady state: the tree's CPU over 60 s of ticking (from 10 s after the load
event), split by process, with the X server's beside it, and the tree's
memory 10 s and 1 min after the load event. Last, one screenshot of each
window showing a clock held still, compared pixel by pixel.

With --long, both programs then run side by side, each on a display of its
own, for 30 minutes, and their memory at 30 min is compared with that at
1 min.

    bench/webview_bench.py [--runs N] [--long] [--bare-never]

It makes its own Release build (build/bench unless --build-dir says another)
for a local server whose port and certificate it keeps there.
"""

import argparse
import os
import pathlib
import re
import socket
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import Display, TestServer, wait_until  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
CPU_FROM, CPU_TO = 10.0, 70.0  # seconds after the load event
MEMORY_AT = {"10 s": 10.0, "1 min": 60.0}
LONG_RUN = 30 * 60.0
LONG_SAMPLES = (60.0, 300.0, 600.0, 1200.0, LONG_RUN)
BARE, ZELVO = "bare host", "Zelvo"


# --- the build and the server ---------------------------------------------------------------

def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def port_is_free(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def server_settings(build_dir):
    """The port and certificate of the build's server: those of the last
    build when its port is free, so a build is only redone for changed code."""
    tls = build_dir / "tls"
    cert, key = tls / "cert.pem", tls / "key.pem"
    if not cert.exists():
        tls.mkdir(parents=True, exist_ok=True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
    cache = build_dir / "CMakeCache.txt"
    found = re.search(r"^ZELVO_APP_HOST:STRING=localhost:(\d+)$", cache.read_text(), re.M) if cache.exists() else None
    port = int(found.group(1)) if found and port_is_free(int(found.group(1))) else free_port()
    return port, cert, key


def build(build_dir, port, cert):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    f"-DZELVO_APP_HOST=localhost:{port}", f"-DZELVO_TRUSTED_TEST_CERT={cert}"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "4", "--target", "zelvo", "bare_webkit_host"],
                   check=True, stdout=subprocess.DEVNULL)


# --- what /proc tells of a process tree ----------------------------------------------------

def process_tree(pid):
    pids, pending = [], [pid]
    while pending:
        current = pending.pop()
        pids.append(current)
        for task in pathlib.Path(f"/proc/{current}/task").glob("*"):
            try:
                pending.extend(int(child) for child in (task / "children").read_text().split())
            except FileNotFoundError:
                pass
    return pids


def role(pid, root):
    """The UI process, or the program a child runs (WebKitWebProcess, ...)."""
    if pid == root:
        return "UI process"
    try:
        return pathlib.Path(pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[0].decode()).name
    except (FileNotFoundError, IndexError):
        return "?"


def memory_mib(pids):
    """RSS, PSS and USS summed over the processes, in MiB, and their number."""
    totals = {"rss": 0, "pss": 0, "uss": 0}
    counted = 0
    for pid in pids:
        try:
            lines = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()
        except (FileNotFoundError, ProcessLookupError):
            continue
        counted += 1
        for line in lines:
            name, _, value = line.partition(":")
            key = {"Rss": "rss", "Pss": "pss", "Private_Clean": "uss", "Private_Dirty": "uss"}.get(name)
            if key:
                totals[key] += int(value.split()[0])
    return {key: kib / 1024 for key, kib in totals.items()} | {"processes": counted}


def settled_memory(pid, deadline=20.0):
    """Samples the tree until its PSS changes by under 1% across three samples."""
    samples = []
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        samples.append(memory_mib(process_tree(pid)))
        last = [sample["pss"] for sample in samples[-3:]]
        if len(last) == 3 and max(last) - min(last) <= 0.01 * max(last):
            break
        time.sleep(0.5)
    return samples[-1]


def cpu_seconds(pid):
    try:
        fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()
    except FileNotFoundError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def gone(pid):
    try:
        return pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0] == "Z"
    except FileNotFoundError:
        return True


class MachineLoad:
    """The machine's 1-minute load average when started, and the cores its
    processes (all of them) kept busy until `busy_cores` is read."""

    def __init__(self):
        self.average = os.getloadavg()[0]
        self.start = self._times()

    @staticmethod
    def _times():
        fields = [int(v) for v in pathlib.Path("/proc/stat").read_text().split("\n")[0].split()[1:]]
        idle = fields[3] + fields[4]
        return sum(fields) - idle, sum(fields)

    def busy_cores(self):
        busy, total = self._times()
        return (busy - self.start[0]) / max(1, total - self.start[1]) * os.cpu_count()


# --- one program --------------------------------------------------------------------------

class Program:
    def __init__(self, name, command, title):
        self.name, self.command, self.title = name, command, title

    def start(self, display, home):
        home.mkdir(parents=True)
        env = dict(display.env, HOME=str(home), XDG_DATA_HOME=str(home / "share"),
                   XDG_CACHE_HOME=str(home / "cache"), XDG_CONFIG_HOME=str(home / "config"))
        return subprocess.Popen(self.command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def window(self, display):
        return wait_until(f"{self.name}'s window", lambda: display.windows_named(self.title), interval=0.005)[0]


def close_and_time(display, window, process, pids):
    """Closes the window as a person does (Alt+F4; the window manager asks
    the program to close) and times it until the whole tree is gone."""
    display.x("xdotool", "windowactivate", "--sync", window)
    start = time.monotonic()
    display.x("xdotool", "key", "--clearmodifiers", "alt+F4")
    wait_until("the process tree to go", lambda: process.poll() is not None and all(map(gone, pids)),
               deadline=15, interval=0.005)
    return time.monotonic() - start


def one_run(program, display, server, home):
    server.forget()
    load = MachineLoad()
    start = time.monotonic()
    process = program.start(display, home)
    try:
        window = program.window(display)
        figures = {"mapped": time.monotonic() - start}
        loaded = server.report("load-event")["received"]
        figures["load"] = loaded - start
        figures["settled"] = settled_memory(process.pid)

        def at(seconds):
            time.sleep(max(0.0, loaded + seconds - time.monotonic()))
        at(MEMORY_AT["10 s"])
        figures["10 s"] = memory_mib(process_tree(process.pid))
        at(CPU_FROM)
        pids = process_tree(process.pid)
        before = {pid: cpu_seconds(pid) for pid in pids}
        xvfb_before = cpu_seconds(display.xvfb.pid)
        at(MEMORY_AT["1 min"])
        figures["1 min"] = memory_mib(process_tree(process.pid))
        at(CPU_TO)
        pids = list(dict.fromkeys(pids + process_tree(process.pid)))
        split = {}
        for pid in pids:
            used = cpu_seconds(pid) - before.get(pid, 0.0)
            split[role(pid, process.pid)] = split.get(role(pid, process.pid), 0.0) + used
        span = CPU_TO - CPU_FROM
        figures["cpu"] = {name: used / span * 100 for name, used in split.items()}
        figures["cpu"]["tree"] = sum(split.values()) / span * 100
        figures["cpu"]["X server"] = (cpu_seconds(display.xvfb.pid) - xvfb_before) / span * 100
        figures["close"] = close_and_time(display, window, process, pids)
        figures["load average"] = load.average
        figures["busy cores"] = load.busy_cores()
        return figures
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def still_screenshot(program, display, server, home, path):
    """The window once its page, with the clock held still, has stopped changing."""
    server.forget()
    server.scenario = "still"
    process = program.start(display, home)
    try:
        window = program.window(display)
        server.report("load-event")
        shots = [path.with_suffix(".a.png"), path]

        def steady():
            shots.reverse()
            display.screenshot(shots[0], window)
            return shots[1].exists() and differing_pixels(*shots) == 0
        wait_until("a steady picture", steady, interval=0.3)
        return shots[0]
    finally:
        server.scenario = "persist"
        process.kill()
        process.wait()


def differing_pixels(first, second):
    done = subprocess.run(["compare", "-metric", "AE", str(first), str(second), "null:"],
                          capture_output=True, text=True)
    try:
        return int(float(done.stderr.split()[0]))
    except (IndexError, ValueError):
        return -1  # not comparable, e.g. of different sizes


def largest_difference(first, second):
    """The largest difference of a colour channel between the pictures, of 255."""
    done = subprocess.run(["compare", "-metric", "PAE", str(first), str(second), "null:"],
                          capture_output=True, text=True)
    found = re.search(r"\(([0-9.e-]+)\)", done.stderr)
    return round(float(found.group(1)) * 255) if found else -1


def long_run(programs, server, port, scratch):
    """Both programs at once, each on a display of its own, for 30 minutes:
    the bare host on the server's second port, so their reports differ by origin."""
    bare, zelvo = programs[BARE], programs[ZELVO]
    second = f"https://localhost:{server.servers[1].server_address[1]}"
    runs = {BARE: (Program(bare.name, bare.command[:-1] + [f"{second}/?minimal=1"], bare.title), second),
            ZELVO: (zelvo, f"https://localhost:{port}")}
    server.forget()
    started = {}
    try:
        for name, (program, origin) in runs.items():
            display = Display()
            process = program.start(display, scratch / f"long-{name}".replace(" ", "-"))
            started[name] = (display, process, origin)
        loaded = {name: server.report("load-event", origin)["received"] for name, (_, _, origin) in started.items()}
        samples = {name: {} for name in started}
        for seconds in LONG_SAMPLES:
            for name, (_, process, _) in started.items():
                time.sleep(max(0.0, loaded[name] + seconds - time.monotonic()))
                pids = process_tree(process.pid)
                samples[name][seconds] = memory_mib(pids) | {
                    "by process": {role(pid, process.pid): memory_mib([pid])["rss"] for pid in pids}}
            print(f"  {seconds / 60:4.0f} min: " + "; ".join(
                f"{name} RSS {s[seconds]['rss']:.1f} MiB (" + ", ".join(
                    f"{r} {rss:.1f}" for r, rss in sorted(s[seconds]["by process"].items()))
                + f") PSS {s[seconds]['pss']:.1f} MiB" for name, s in samples.items())
                + f"  (load {os.getloadavg()[0]:.1f})", flush=True)
        return samples
    finally:
        for display, process, _ in started.values():
            process.kill()
            process.wait()
            display.close()


# --- the table ----------------------------------------------------------------------------

def spread(values, form):
    values = list(values)
    return f"{form.format(statistics.median(values))} ({form.format(min(values))}–{form.format(max(values))})"


def ratio(floor, zelvo):
    return f"×{statistics.median(zelvo) / statistics.median(floor):.2f}" if statistics.median(floor) else "–"


def print_table(results, runs, extra):
    def column(name, pick):
        return [pick(figures) for figures in results[name]]

    rows = [
        ("exec → window mapped, ms", lambda f: f["mapped"] * 1000, "{:.0f}", "≤ ×0.5"),
        ("exec → page load event, ms", lambda f: f["load"] * 1000, "{:.0f}", "≤ ×0.9"),
        ("PSS of the tree, MiB", lambda f: f["settled"]["pss"], "{:.1f}", "≤ ×0.85"),
        ("RSS of the tree, MiB", lambda f: f["settled"]["rss"], "{:.1f}", ""),
        ("USS of the tree, MiB", lambda f: f["settled"]["uss"], "{:.1f}", ""),
        ("processes", lambda f: f["settled"]["processes"], "{:.0f}", ""),
        ("close → tree gone, ms", lambda f: f["close"] * 1000, "{:.0f}", ""),
        ("CPU over 60 s, % of a core", lambda f: f["cpu"]["tree"], "{:.2f}", "≤ ×0.8"),
    ]
    roles = sorted({r for name in results for f in results[name] for r in f["cpu"]} - {"tree", "X server"})
    rows += [(f"  {r}", lambda f, r=r: f["cpu"].get(r, 0.0), "{:.2f}", "") for r in roles]
    rows += [("  X server (not in the tree)", lambda f: f["cpu"]["X server"], "{:.2f}", "")]
    for when in MEMORY_AT:
        rows += [(f"PSS at {when}, MiB", lambda f, w=when: f[w]["pss"], "{:.1f}", ""),
                 (f"RSS at {when}, MiB", lambda f, w=when: f[w]["rss"], "{:.1f}", "")]
    rows += [("RSS growth 10 s → 1 min, MiB", lambda f: f["1 min"]["rss"] - f["10 s"]["rss"], "{:+.1f}", ""),
             ("load average at start", lambda f: f["load average"], "{:.1f}", ""),
             ("busy cores of 8 during the run", lambda f: f["busy cores"], "{:.1f}", "")]

    names = list(results)
    print(f"\nmedians (min–max) of {runs} interleaved runs; ratios are Zelvo's to the bare host's")
    print("| figure | " + " | ".join(names) + " | ratio | goal |")
    print("|---|" + "---|" * len(names) + "---|---|")
    for label, pick, form, goal in rows:
        cells = [spread(column(name, pick), form) for name in names]
        shown_ratio = ratio(column(BARE, pick), column(ZELVO, pick)) if goal else ""
        print(f"| {label} | " + " | ".join(cells) + f" | {shown_ratio} | {goal} |")
    for line in extra:
        print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5, help="runs of each program (default 5)")
    parser.add_argument("--long", action="store_true", help="also the 30-minute memory run")
    parser.add_argument("--bare-never", action="store_true",
                        help="also the bare host with hardware acceleration off, as a third program")
    parser.add_argument("--build-dir", type=pathlib.Path, default=ROOT / "build" / "bench")
    args = parser.parse_args()

    build_dir = args.build_dir.resolve()
    port, cert, key = server_settings(build_dir)
    build(build_dir, port, cert)
    page = f"https://localhost:{port}/?minimal=1"
    bare_binary = str(build_dir / "bench" / "bare_webkit_host")
    programs = {BARE: Program(BARE, [bare_binary, page], "Bare WebKitGTK host"),
                ZELVO: Program(ZELVO, [str(build_dir / "src" / "zelvo")], "Zelvo")}
    if args.bare_never:
        programs["bare host, no acceleration"] = Program("bare host, no acceleration",
                                                         [bare_binary, "--never-accelerate", page],
                                                         "Bare WebKitGTK host")

    scratch = build_dir / "runs"
    subprocess.run(["rm", "-rf", str(scratch)], check=True)
    display = Display()
    server = TestServer(port, str(cert), str(key))
    server.scenario = "persist"
    results = {name: [] for name in programs}
    extra = []
    try:
        for run in range(args.runs):
            order = list(programs) if run % 2 == 0 else list(reversed(programs))
            for name in order:
                figures = one_run(programs[name], display, server, scratch / f"{run}-{name}".replace(" ", "-"))
                results[name].append(figures)
                print(f"run {run + 1} {name}: mapped {figures['mapped'] * 1000:.0f} ms, "
                      f"load {figures['load'] * 1000:.0f} ms, PSS {figures['settled']['pss']:.1f} MiB, "
                      f"CPU {figures['cpu']['tree']:.2f}%, close {figures['close'] * 1000:.0f} ms, "
                      f"load average {figures['load average']:.1f}, busy cores {figures['busy cores']:.1f}",
                      flush=True)
        shots = {name: still_screenshot(program, display, server, scratch / f"still-{name}".replace(" ", "-"),
                                        build_dir / f"clock-{name}.png".replace(" ", "-"))
                 for name, program in programs.items()}
        differ, most = differing_pixels(shots[BARE], shots[ZELVO]), largest_difference(shots[BARE], shots[ZELVO])
        extra.append(f"\nclock page screenshots ({shots[BARE]}, {shots[ZELVO]}): "
                     + ("identical" if differ == 0 else
                        f"{differ} pixels differ, by at most {most}/255 in a colour channel" if differ > 0 else
                        "not comparable"))
        if args.long:
            print("30-minute run, both programs at once:", flush=True)
            samples = long_run(programs, server, port, scratch)
            for name, by_time in samples.items():
                growth = by_time[LONG_RUN]["rss"] - by_time[60.0]["rss"]
                extra.append(f"{name}: RSS 1 min {by_time[60.0]['rss']:.1f} MiB, 30 min {by_time[LONG_RUN]['rss']:.1f}"
                             f" MiB, growth {growth:+.1f} MiB (goal: within 2 MiB); PSS 1 min"
                             f" {by_time[60.0]['pss']:.1f} MiB, 30 min {by_time[LONG_RUN]['pss']:.1f} MiB")
    finally:
        server.close()
        display.close()
    if args.runs:
        print_table(results, args.runs, extra)
    else:
        print("\n".join(extra))


if __name__ == "__main__":
    main()
