#!/usr/bin/env python3
"""ZIP benchmark: our inflater against zlib and libdeflate, and arcunzip
against Info-ZIP unzip and 7-Zip.

    bench/zip/run_bench.py [--runs N] [--only decoders|hostile|extraction] [--baseline REV] [--arcunzip BINARY]

Builds arcunzip and the decoder library (preset native, build/zip-native),
links the raw-decoder harness against them, zlib and libdeflate, and makes its
data on /dev/shm from files of this machine (headers as text, programs and
libraries as binary). Prints medians over N runs, ratios and peak memory
(/usr/bin/time -v). Goals: our inflater at least libdeflate's throughput,
a CRC-32 counted on both sides (ours/ld+c at least 1.00); extraction at
least as fast as unzip; peak memory independent of the member's size;
shrink's partial clears on hostile input cost what they free, not a sweep
of the table. Extraction is measured into a folder on a disk and on
/dev/shm, fresh and over an earlier extraction.

--baseline REV also builds the decoder library of git revision REV (in
build/zip-baseline) and measures it with the same harness, stream by stream
next to the working tree's, so that before and after come from one run.
"""
import argparse
import glob
import os
import re
import shutil
import statistics
import struct
import subprocess
import tempfile
import time
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build", "zip-native")
MB = 1000 * 1000


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)


def link_harness(harness, source_root, build):
    run(["g++", "-O2", "-std=c++20", "-I", source_root, "-o", harness,
         os.path.join(ROOT, "bench", "zip", "inflate_bench.cpp"),
         os.path.join(build, "transfer", "zip", "libhv_zip.a"), os.path.join(build, "platform", "libhv_platform.a"),
         os.path.join(build, "base", "libhv_base.a"), "-lz", "-ldeflate", "-lpthread"])


def build_baseline(work, revision):
    """The decoder harness linked against revision's decoder library."""
    source = os.path.join(ROOT, "build", "zip-baseline", "src")
    shutil.rmtree(source, ignore_errors=True)
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", ROOT, "archive", revision], check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    build = os.path.join(ROOT, "build", "zip-baseline", "native")
    run(["cmake", "--preset", "native", "-B", build], cwd=source)
    run(["cmake", "--build", build, "-j2", "--target", "hv_zip"], cwd=source)
    harness = os.path.join(work, "inflate_bench_baseline")
    link_harness(harness, source, build)
    return harness


def build(work):
    run(["cmake", "--preset", "native", "-B", BUILD], cwd=ROOT)
    run(["cmake", "--build", BUILD, "-j2", "--target", "arcunzip", "hv_zip"], cwd=ROOT)
    harness = os.path.join(work, "inflate_bench")
    link_harness(harness, ROOT, BUILD)
    shrink = os.path.join(work, "shrink_clear_bench")
    run(["g++", "-O2", "-std=c++20", "-I", ROOT, "-o", shrink, os.path.join(ROOT, "bench", "zip", "shrink_clear_bench.cpp"),
         os.path.join(BUILD, "transfer", "zip", "libhv_zip.a"), os.path.join(BUILD, "platform", "libhv_platform.a"),
         os.path.join(BUILD, "base", "libhv_base.a"), "-lpthread"])
    return os.path.join(BUILD, "bin", "arcunzip"), harness, shrink


def corpus(path, patterns, size):
    """Concatenates files of this machine up to size bytes."""
    with open(path, "wb") as out:
        written = 0
        for pattern in patterns:
            for name in sorted(glob.glob(pattern, recursive=True)):
                if written >= size or not os.path.isfile(name) or os.path.islink(name):
                    continue
                with open(name, "rb") as source:
                    data = source.read(size - written)
                out.write(data)
                written += len(data)
    return path


def raw_deflate(data, level=6):
    compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def first_member_data(archive):
    """The stored bytes of an archive's first member (7-Zip writes sizes in the local header)."""
    with open(archive, "rb") as source:
        head = source.read(30)
        size, = struct.unpack("<I", head[18:22])
        name_length, extra_length = struct.unpack("<HH", head[26:30])
        source.seek(30 + name_length + extra_length)
        return source.read(size)


def decoder_figures(harness, work, runs, baseline=None):
    print("== Raw decoders (median of %d runs, MB = 10^6 bytes of output)" % runs)
    streams = []
    for name, patterns in (("text", ["/usr/include/**/*.h", "/usr/share/doc/**/*"]),
                           ("binary", ["/usr/bin/*", "/usr/lib/x86_64-linux-gnu/*.so*"])):
        plain = corpus(os.path.join(work, name + ".dat"), patterns, 48 * MB)
        with open(plain, "rb") as source:
            data = source.read()
        for level in (1, 6, 9):
            stream = os.path.join(work, "%s-%d.deflate" % (name, level))
            with open(stream, "wb") as out:
                out.write(raw_deflate(data, level))
            streams.append(["%s deflate -%d" % (name, level), "deflate", stream, plain])
        archive = os.path.join(work, name + "-d64.zip")
        run(["7zz", "a", "-bd", "-tzip", "-mm=Deflate64", archive, plain])
        stream = os.path.join(work, name + ".deflate64")
        with open(stream, "wb") as out:
            out.write(first_member_data(archive))
        streams.append(["%s deflate64" % name, "deflate64", stream, plain])
    if baseline is None:
        subprocess.run([harness, str(runs)] + [a for s in streams for a in s], check=True)
    else:
        # Each stream with the baseline's harness, then with ours: the rows
        # of one stream are measured one right after the other.
        header = None
        for stream in streams:
            for label, program in ((baseline[0], baseline[1]), (None, harness)):
                name = stream[0] if label is None else "%s (%s)" % (stream[0], label)
                lines = subprocess.run([program, str(runs), name] + stream[1:], check=True,
                                       stdout=subprocess.PIPE, text=True).stdout.splitlines()
                if header is None:
                    header = lines[0]
                    print(header)
                print("\n".join(lines[1:]), flush=True)
    print("(zlib+crc: zlib inflate plus zlib's crc32 over the output, as our inflater always checksums;"
          " libdeflate decodes into one whole-size buffer; deflate64 has no zlib or libdeflate decoder)")


def measure(command, env=None):
    report = os.path.join(tempfile.gettempdir(), "zip-bench-time.txt")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-v", "-o", report] + command, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env)
    elapsed = time.perf_counter() - start
    if done.returncode != 0 or done.stdout.strip():
        raise SystemExit("%s failed: %s %s" % (command, done.stdout.decode(errors="replace"),
                                              done.stderr.decode(errors="replace")))
    with open(report) as source:
        peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", source.read()).group(1))
    return elapsed, peak_kib * 1024


def extraction_figures(arcunzip, work, runs):
    payload = os.path.join(work, "payload")
    small = os.path.join(payload, "small")
    shutil.copytree("/usr/include", small, symlinks=False, ignore_dangling_symlinks=True,
                    ignore=shutil.ignore_patterns("*.so*"))
    for name, size in (("large64.dat", 64 * MB), ("large8.dat", 8 * MB)):
        corpus(os.path.join(payload, name), ["/usr/include/**/*.h", "/usr/bin/*"], size)
    archives = {}
    def make(name, arguments, cwd):
        path = os.path.join(work, name)
        run(["zip", "-q", "-X", path] + arguments, cwd=cwd)
        archives[name] = path
    make("small-files.zip", ["-r", "small"], payload)
    make("encrypted-small.zip", ["-P", "secret", "-r", "small"], payload)
    make("large-member.zip", ["large64.dat"], payload)
    make("medium-member.zip", ["large8.dat"], payload)
    make("encrypted.zip", ["-P", "secret", "large64.dat"], payload)
    files = sum(len(f) for _, _, f in os.walk(small))
    print("\narchives: small-files %d files, %.0f MB; encrypted-small: the same with zip -P; large-member 64 MB;"
          " medium-member 8 MB; encrypted: large-member with zip -P" % (
              files, os.path.getsize(archives["small-files.zip"]) / MB))
    print("arcunzip: %s" % arcunzip)
    # /dev/shm hides what writing to a disk costs; the disk folder is on the
    # file system of the work tree.
    disk = os.path.join(ROOT, "build", "zip-bench-disk")
    try:
        for label, folder in (("a disk folder (%s)" % disk, disk), ("/dev/shm", work)):
            extraction_table(arcunzip, archives, label, folder, runs)
    finally:
        shutil.rmtree(disk, ignore_errors=True)


def extraction_table(arcunzip, archives, label, folder, runs):
    print("\n== Whole extraction into %s (median of %d runs)" % (label, runs))
    out = os.path.join(folder, "out")
    temp = os.path.join(folder, "tmp")
    os.makedirs(temp, exist_ok=True)
    env = dict(os.environ, TMPDIR=temp)
    print("%-24s %10s %10s %10s %9s %9s %11s %11s %11s" % ("archive", "arcunzip s", "unzip s", "7z s", "ours/unz",
                                                         "ours/7z", "ours peak", "unzip peak", "7z peak"))
    rows = (("small-files.zip", False), ("small-files.zip", True), ("encrypted-small.zip", False),
            ("large-member.zip", False), ("medium-member.zip", False), ("encrypted.zip", False))
    for name, over in rows:
        archive = archives[name]
        password = ["secret"] if name.startswith("encrypted") else []
        commands = {
            "ours": [arcunzip] + (["-P"] + password if password else []) + ["--restore-path", "--create-dirs",
                                                                           archive, out],
            "unzip": ["unzip", "-o", "-q"] + (["-P"] + password if password else []) + ["-d", out, archive],
            "7z": ["7zz", "x", "-y", "-bso0", "-bsp0", "-mmt=1"] + (["-p" + password[0]] if password else []) +
                  ["-o" + out, archive],
        }
        figures = {}
        for tool, command in commands.items():
            times, peaks = [], []
            for _ in range(runs):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                if over:
                    measure(command, env)
                # Each run starts with nothing of the last one's still to be written.
                os.sync()
                elapsed, peak = measure(command, env)
                times.append(elapsed)
                peaks.append(peak)
            figures[tool] = (statistics.median(times), max(peaks))
        print("%-24s %10.3f %10.3f %10.3f %9.2f %9.2f %9.1f MB %8.1f MB %8.1f MB" % (
            name + (" over itself" if over else ""), figures["ours"][0], figures["unzip"][0], figures["7z"][0],
            figures["unzip"][0] / figures["ours"][0], figures["7z"][0] / figures["ours"][0],
            figures["ours"][1] / MB, figures["unzip"][1] / MB, figures["7z"][1] / MB))
    shutil.rmtree(out, ignore_errors=True)
    print("(ours/unz and ours/7z above 1.00: arcunzip is faster; temporary folder and destination in the same place;"
          " 7-Zip held to one thread; \"over itself\": into the tree its own earlier run left, every member"
          " replacing a file, which arcunzip flushes before its rename and unzip and 7-Zip rewrite in place)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", choices=("decoders", "hostile", "extraction"),
                        help="run one part of the benchmark only")
    parser.add_argument("--baseline", metavar="REV",
                        help="also measure the decoders of git revision REV, stream by stream")
    parser.add_argument("--arcunzip", help="extract with this arcunzip instead of the one built here"
                        " (another revision's, for a before and after)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zip-bench-", dir="/dev/shm") as work:
        arcunzip, harness, shrink = build(work)
        if args.only in (None, "decoders"):
            baseline = (args.baseline, build_baseline(work, args.baseline)) if args.baseline else None
            decoder_figures(harness, work, args.runs, baseline)
        if args.only in (None, "hostile"):
            print("\n== Hostile input")
            subprocess.run([shrink, str(args.runs), "4"], check=True)
        if args.only in (None, "extraction"):
            extraction_figures(os.path.abspath(args.arcunzip) if args.arcunzip else arcunzip, work, args.runs)


if __name__ == "__main__":
    main()
