#!/usr/bin/env python3
"""Log export benchmark: clogtool xml on logs whose one report carries a
multi-line value of growing size, as a damaged or hostile log may.

    bench/crashreport/run_bench.py [--runs N] [--clogtool PATH]

Builds clogtool (preset native) unless a program is given, writes the logs
to a temporary folder and prints, per value size, the median time of N runs
and its ratio to the previous size. Goal: the export grows linearly with the
value, so each doubling of the size about doubles the time (ratio near 2,
where a cost that grows with the square would give 4).
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SIZES_MB = [0.3, 0.6, 1.2, 2.4]
INDENT = " " * 15


def build():
    subprocess.run(["cmake", "--preset", "native"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "native", "-j2", "--target", "clogtool"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(ROOT, "build", "native", "bin", "clogtool")


def log_text(value_bytes):
    """One report whose message is value_bytes of lines of text and empty
    lines (stored as "."), in the layout the program stores."""
    lines = []
    size = 0
    while size < value_bytes:
        line = "." if len(lines) % 2 else "a:_b"
        lines.append(line)
        size += len(line) + 2
    message = "  2.5 Message: .\r\n" + "".join(INDENT + line + "\r\n" for line in lines) + INDENT + ".\r\n"
    report = ("CrashLog 5.1.3\r\n\r\nException:\r\n----------\r\n" + message +
              "\r\nCall Stack Information:\r\n---\r\n|Address|\r\n---\r\n---\r\n")
    return (report + "\r\n\r\n\r\n").encode("cp1252")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--clogtool", help="program to measure (default: build the native one)")
    args = parser.parse_args()
    tool = args.clogtool or build()
    with tempfile.TemporaryDirectory(prefix="clogbench_") as work:
        print(f"{'value':>8} {'median':>10} {'ratio':>7}")
        previous = None
        for mb in SIZES_MB:
            log = os.path.join(work, "big.clf")
            with open(log, "wb") as f:
                f.write(log_text(int(mb * 1000 * 1000)))
            times = []
            for _ in range(args.runs):
                start = time.perf_counter()
                subprocess.run([tool, "xml", log, os.path.join(work, "big.xml")], check=True)
                times.append(time.perf_counter() - start)
            median = statistics.median(times)
            ratio = f"{median / previous:7.2f}" if previous else f"{'':>7}"
            print(f"{mb:6.1f}MB {median:9.3f}s {ratio}")
            previous = median


if __name__ == "__main__":
    main()
