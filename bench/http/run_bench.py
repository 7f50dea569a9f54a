#!/usr/bin/env python3
"""Download benchmark: netget against the best the platform gives.

    bench/http/run_bench.py [--runs N] [--wine | --wine-only] [--port P]
                            [--win64-build DIR] [--baseline-win64-build DIR]

Native part: builds netget (preset native, build/http-native) and the
libcurl anchor, fetches a 64 MiB and a 4 MiB file with netget, libcurl into
memory and curl -o, and prints the median time, the throughput, the ratios
and the peak memory (/usr/bin/time -v). Goal: netget at least as fast as
libcurl into memory, peak memory at most the body size plus 4 MiB.

Windows part (--wine, or --wine-only without the native part): builds
netget.exe and the plain Winsock anchor winsock_into_memory.exe (64 KiB recv
calls into a buffer allocated at the announced length) in the win64 build
(build/win64 unless told otherwise), and times both whole processes under
Wine, Wine's start included, on a 64 MiB and a 256 MiB file. With
--baseline-win64-build, the netget.exe of that build (say, of main) runs in
the same interleaved rounds, for a before/after table. Goal: netget.exe
at least 0.8x the anchor, peak memory at most the body size plus 4 MiB (Wine's
own share is seen in the anchor's figure, which holds the body too).

Every client fetches from one private nginx on 127.0.0.1:PORT (default
18719), started here and stopped by its PID; runs are interleaved so that every
client sees the same machine state.
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "testservers", "http"))
import peers  # noqa: E402  (the test peers' nginx configuration and start-up)

MIB = 1024 * 1024
NATIVE_FILES = [("64 MiB", "bench-64m.bin", 64 * MIB), ("4 MiB", "bench-4m.bin", 4 * MIB)]
WINE_FILES = [("64 MiB", "bench-64m.bin", 64 * MIB), ("256 MiB", "bench-256m.bin", 256 * MIB)]


def quiet(command, **kwargs):
    subprocess.run(command, cwd=ROOT, check=True, stdout=subprocess.DEVNULL, **kwargs)


def build_native(work):
    native = os.path.join(ROOT, "build", "http-native")
    quiet(["cmake", "--preset", "native", "-B", native])
    quiet(["cmake", "--build", native, "-j2", "--target", "netget"])
    anchor = os.path.join(work, "curl_into_memory")
    subprocess.run(["gcc", "-O2", "-o", anchor, os.path.join(ROOT, "bench", "http", "curl_into_memory.c"),
                    "-lcurl"], check=True)
    return os.path.join(native, "bin", "netget"), anchor


def build_win64(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        quiet(["cmake", "--preset", "win64", "-B", build_dir])
    quiet(["cmake", "--build", build_dir, "-j2", "--target", "netget", "winsock_into_memory"])
    return os.path.join(build_dir, "bin", "netget.exe"), os.path.join(build_dir, "bin", "winsock_into_memory.exe")


class Nginx:
    """The test peers' nginx on a port of our own, stopped by its PID."""

    def __init__(self, work, port):
        self.root = os.path.join(work, "nginx")
        self.port = port
        self.process = None
        for sub in ("www/files", "tmp"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)

    def add_file(self, name, size):
        path = os.path.join(self.root, "www", "files", name)
        if not os.path.exists(path):
            with open(path, "wb") as out:
                for _ in range(size // MIB):
                    out.write(os.urandom(MIB))

    def url(self, name):
        return "http://127.0.0.1:%d/files/%s" % (self.port, name)

    def __enter__(self):
        conf = os.path.join(self.root, "nginx.conf")
        peers.configure("nginx.conf.in", conf, self.root, self.port)
        self.process = peers.launch(["nginx", "-p", self.root, "-e", os.path.join(self.root, "error.log"),
                                     "-c", conf], os.path.join(self.root, "stdout.log"))
        peers.wait_listening(self.port, self.process)
        return self

    def __exit__(self, *_):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def measure(command, out_dir):
    """Wall time of one whole process and its peak resident memory in bytes."""
    report = os.path.join(out_dir, "time.txt")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-v", "-o", report] + command, cwd=out_dir,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit("%s failed: %s" % (command, done.stderr.decode(errors="replace")))
    with open(report) as source:
        peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", source.read()).group(1))
    return elapsed, peak_kib * 1024


def compare(nginx, files, clients, anchor, runs, out_dir):
    """Interleaved runs of every client on every file; one table per file.
    Returns {file label: {client: (median seconds, peak bytes, best seconds)}}.
    The best run is printed too: a Wine process start sometimes stalls for
    seconds on a loaded machine, whichever program it is."""
    tables = {}
    for label, name, size in files:
        samples = {client: [] for client, _ in clients}
        for _ in range(runs):
            for client, command in clients:
                samples[client].append(measure(command(nginx, name), out_dir))
                fetched = os.path.join(out_dir, "out.bin")
                if os.path.getsize(fetched) != size:
                    raise SystemExit("%s fetched a wrong size" % client)
                # Each run downloads into a new file, as a first download does:
                # netget flushes a file it replaces before the rename.
                os.remove(fetched)
        results = {client: (statistics.median(t for t, _ in s), max(m for _, m in s), min(t for t, _ in s))
                   for client, s in samples.items()}
        anchor_time, anchor_best = results[anchor][0], results[anchor][2]
        print("\n%s file (%d bytes)" % (label, size))
        print("  %-26s %9s %9s %11s %9s %11s %10s %14s" % (
            "client", "median s", "MB/s", "vs anchor", "best s", "best vs", "peak MiB", "peak-body MiB"))
        for client, (elapsed, peak, best) in results.items():
            print("  %-26s %9.3f %9.1f %10.2fx %9.3f %10.2fx %10.1f %14.1f" % (
                client, elapsed, size / elapsed / 1e6, anchor_time / elapsed, best, anchor_best / best,
                peak / MIB, (peak - size) / MIB))
        tables[label] = results
    return tables


def native_part(work, nginx, runs, out_dir):
    netget, anchor = build_native(work)
    clients = [
        ("netget", lambda n, name: [netget, n.url(name), "out.bin"]),
        ("libcurl into memory", lambda n, name: [anchor, n.url(name), "out.bin"]),
        ("curl -s -o", lambda n, name: ["curl", "-s", "-o", "out.bin", n.url(name)]),
    ]
    print("== native: netget against libcurl into memory (anchor), %d runs per client and file (medians)" % runs)
    tables = compare(nginx, NATIVE_FILES, clients, "libcurl into memory", runs, out_dir)
    for label, _, size in NATIVE_FILES:
        print("  %s: netget peak - body = %.1f MiB (goal: at most 4 MiB)" % (
            label, (tables[label]["netget"][1] - size) / MIB))


def wine_part(build_dir, baseline_dir, nginx, runs, out_dir):
    netget, anchor = build_win64(build_dir)
    wine_exec = os.path.join(ROOT, "scripts", "wine-exec.sh")
    session = os.path.join(ROOT, "scripts", "wine-session.sh")
    netget_label, anchor_label = "netget.exe", "winsock_into_memory.exe"
    clients = [
        (netget_label, lambda n, name: [wine_exec, build_dir, netget, n.url(name), "out.bin"]),
        (anchor_label, lambda n, name: [wine_exec, build_dir, anchor, "127.0.0.1", str(n.port),
                                        "/files/" + name, "out.bin"]),
    ]
    if baseline_dir:
        baseline, _ = build_win64(baseline_dir)
        clients.append(("netget.exe (baseline)", lambda n, name: [wine_exec, build_dir, baseline, n.url(name),
                                                                  "out.bin"]))
    quiet([session, "start", build_dir])
    try:
        print("\n== Windows under Wine: netget.exe against plain Winsock with 64 KiB recv calls (anchor),")
        print("   whole processes, Wine's start included; %d runs per client and file (medians)" % runs)
        tables = compare(nginx, WINE_FILES, clients, anchor_label, runs, out_dir)
    finally:
        subprocess.run([session, "stop", build_dir], check=False, stdout=subprocess.DEVNULL)
    print("\n  %-8s %12s %12s %8s %16s %18s" % ("file", "netget MB/s", "anchor MB/s", "ratio", "netget-body MiB",
                                              "netget-anchor MiB"))
    for label, _, size in WINE_FILES:
        (t_net, m_net, _), (t_anchor, m_anchor, _) = tables[label][netget_label], tables[label][anchor_label]
        print("  %-8s %12.1f %12.1f %7.2fx %16.1f %18.1f" % (
            label, size / t_net / 1e6, size / t_anchor / 1e6, t_anchor / t_net, (m_net - size) / MIB,
            (m_net - m_anchor) / MIB))
        if baseline_dir:
            t_base, m_base, _ = tables[label]["netget.exe (baseline)"]
            print("  %-8s %12.1f %12s %7.2fx %16.1f %18.1f   (baseline)" % (
                label, size / t_base / 1e6, "", t_anchor / t_base, (m_base - size) / MIB, (m_base - m_anchor) / MIB))
    print("  goal: ratio at least 0.80x; peak at most body + 4 MiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--wine", action="store_true", help="the Windows part too")
    parser.add_argument("--wine-only", action="store_true", help="the Windows part alone")
    parser.add_argument("--port", type=int, default=18719, help="nginx's loopback port")
    parser.add_argument("--win64-build", default=os.path.join(ROOT, "build", "win64"))
    parser.add_argument("--baseline-win64-build", help="a win64 build whose netget.exe runs beside ours")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="http-bench-") as work:
        # nginx's worker runs as another user when started as root.
        os.chmod(work, 0o755)
        out_dir = os.path.join(work, "out")
        os.makedirs(out_dir)
        nginx = Nginx(work, args.port)
        files = ([] if args.wine_only else NATIVE_FILES) + (WINE_FILES if args.wine or args.wine_only else [])
        for _, name, size in files:
            nginx.add_file(name, size)
        with nginx:
            if not args.wine_only:
                native_part(work, nginx, args.runs, out_dir)
            if args.wine or args.wine_only:
                baseline = os.path.abspath(args.baseline_win64_build) if args.baseline_win64_build else None
                wine_part(os.path.abspath(args.win64_build), baseline, nginx, args.runs, out_dir)


if __name__ == "__main__":
    main()
