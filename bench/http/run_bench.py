#!/usr/bin/env python3
"""Download benchmark: netget against libcurl into memory and curl -o.

    bench/http/run_bench.py [--runs N] [--wine]

Builds netget (preset native, build/http-native) and the libcurl anchor,
starts a private nginx on loopback serving a 64 MiB and a 4 MiB file, fetches
each file several times with each client in the same run, and prints the
median time, the throughput, the ratios and the peak memory (/usr/bin/time -v).
With --wine, the win64 netget (build/http-win64) under Wine is measured too,
for reference. Goal: netget at least as fast as libcurl into memory, peak
memory at most the body size plus 4 MiB.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PEERS = os.path.join(ROOT, "testservers", "http", "peers.py")
MIB = 1024 * 1024
FILES = [("64 MiB", "bench-64m.bin", 64 * MIB), ("4 MiB", "bench-4m.bin", 4 * MIB)]


def build(work):
    native = os.path.join(ROOT, "build", "http-native")
    subprocess.run(["cmake", "--preset", "native", "-B", native], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", native, "-j2", "--target", "netget"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    anchor = os.path.join(work, "curl_into_memory")
    subprocess.run(["gcc", "-O2", "-o", anchor, os.path.join(ROOT, "bench", "http", "curl_into_memory.c"),
                    "-lcurl"], check=True)
    return os.path.join(native, "bin", "netget"), anchor


def measure(command, out_dir):
    """Wall time of one run and its peak resident memory in bytes."""
    report = os.path.join(out_dir, "time.txt")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-v", "-o", report] + command, cwd=out_dir,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit("%s failed: %s" % (command, done.stderr.decode(errors="replace")))
    elapsed = time.perf_counter() - start
    with open(report) as source:
        peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", source.read()).group(1))
    return elapsed, peak_kib * 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--wine", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="http-bench-") as work:
        # nginx's worker runs as another user when started as root.
        os.chmod(work, 0o755)
        netget, anchor = build(work)
        peers = os.path.join(work, "peers")
        subprocess.run([sys.executable, PEERS, "start", peers, "nginx"], check=True)
        wine_build = os.path.join(ROOT, "build", "http-win64")
        try:
            with open(os.path.join(peers, "http_peers.txt")) as source:
                port = dict(line.split() for line in source)["nginx"]
            www = os.path.join(peers, "nginx", "www", "files")
            for _, name, size in FILES:
                with open(os.path.join(www, name), "wb") as out:
                    out.write(os.urandom(size))
            clients = [
                ("netget", lambda url: [netget, url, "out.bin"]),
                ("libcurl into memory", lambda url: [anchor, url, "out.bin"]),
                ("curl -s -o", lambda url: ["curl", "-s", "-o", "out.bin", url]),
            ]
            if args.wine:
                subprocess.run(["cmake", "--build", wine_build, "-j2", "--target", "netget"], check=True,
                               stdout=subprocess.DEVNULL)
                subprocess.run([os.path.join(ROOT, "scripts", "wine-session.sh"), "start", wine_build], check=True,
                               stdout=subprocess.DEVNULL)
                wine_exec = os.path.join(ROOT, "scripts", "wine-exec.sh")
                exe = os.path.join(wine_build, "bin", "netget.exe")
                clients.append(("netget.exe (Wine)", lambda url: [wine_exec, wine_build, exe, url, "out.bin"]))
            out_dir = os.path.join(work, "out")
            os.makedirs(out_dir)
            print("runs per client and file: %d (medians)" % args.runs)
            for label, name, size in FILES:
                url = "http://127.0.0.1:%s/files/%s" % (port, name)
                results = {}
                # Interleaved, so that every client sees the same machine state.
                samples = {client: [] for client, _ in clients}
                for _ in range(args.runs):
                    for client, command in clients:
                        samples[client].append(measure(command(url), out_dir))
                        if os.path.getsize(os.path.join(out_dir, "out.bin")) != size:
                            raise SystemExit("%s fetched a wrong size" % client)
                for client, runs in samples.items():
                    results[client] = (statistics.median(t for t, _ in runs), max(m for _, m in runs))
                anchor_time = results["libcurl into memory"][0]
                curl_time = results["curl -s -o"][0]
                print("\n%s file (%d bytes)" % (label, size))
                print("  %-22s %9s %10s %12s %12s %14s" % ("client", "median s", "MB/s", "vs libcurl", "vs curl -o",
                                                          "peak MiB"))
                for client, (elapsed, peak) in results.items():
                    print("  %-22s %9.4f %10.1f %11.2fx %11.2fx %14.1f" % (
                        client, elapsed, size / elapsed / 1e6, anchor_time / elapsed, curl_time / elapsed,
                        peak / MIB))
                peak = results["netget"][1]
                print("  netget peak - body = %.1f MiB (goal: at most 4 MiB)" % ((peak - size) / MIB))
        finally:
            subprocess.run([sys.executable, PEERS, "stop", peers], check=False)
            if args.wine:
                subprocess.run([os.path.join(ROOT, "scripts", "wine-session.sh"), "stop", wine_build], check=False,
                               stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
