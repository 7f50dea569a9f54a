#!/usr/bin/env python3
"""Starts and stops the peers of the download client's tests.

    peers.py start DIR [nginx|scripted|proxy ...]   (all when none is named)
    peers.py stop DIR

Every peer listens on 127.0.0.1 on a port chosen free at start. DIR receives
the peers' files, their PIDs (DIR/pids) and "name port" lines in
DIR/http_peers.txt, which the tests read. Files served by nginx follow the
pattern byte(i) = (i * 131 + (i >> 8)) & 0xFF, so tests need not read them.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
START_LIMIT_S = 10
FILE_SIZES = [1, 100, 32768, 100000, 1048583, 5 * 1024 * 1024]
SSI_PART = b"0123456789abcdef" * 1250  # 20000 bytes


def pattern(size):
    return bytes(((i * 131 + (i >> 8)) & 0xFF) for i in range(size))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_listening(port, process):
    deadline = time.monotonic() + START_LIMIT_S
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise SystemExit("peer on port %d ended at start" % port)
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise SystemExit("peer on port %d did not start within %d s" % (port, START_LIMIT_S))


def configure(template, target, directory, port):
    with open(os.path.join(HERE, template)) as source:
        text = source.read().replace("@DIR@", directory).replace("@PORT@", str(port))
    with open(target, "w") as out:
        out.write(text)


def launch(command, log):
    # Detached, its output in a file: ctest must not wait on our pipes.
    with open(log, "wb") as out:
        return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                start_new_session=True)


def start_nginx(directory):
    root = os.path.join(directory, "nginx")
    for sub in ("www/files", "www/chunked", "tmp"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    big = pattern(max(FILE_SIZES))
    for size in FILE_SIZES:
        with open(os.path.join(root, "www/files/size-%d.bin" % size), "wb") as out:
            out.write(big[:size])
    with open(os.path.join(root, "www/chunked/part.txt"), "wb") as out:
        out.write(SSI_PART)
    with open(os.path.join(root, "www/chunked/page.shtml"), "wb") as out:
        out.write(b'<!--# include file="part.txt" -->' * 3)
    port = free_port()
    conf = os.path.join(root, "nginx.conf")
    configure("nginx.conf.in", conf, root, port)
    process = launch(["nginx", "-p", root, "-e", os.path.join(root, "error.log"), "-c", conf],
                     os.path.join(root, "stdout.log"))
    return port, process


def start_scripted(directory):
    port_file = os.path.join(directory, "scripted.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    process = launch([sys.executable, os.path.join(HERE, "scripted_peer.py"), port_file],
                     os.path.join(directory, "scripted.log"))
    deadline = time.monotonic() + START_LIMIT_S
    while not os.path.exists(port_file):
        if time.monotonic() > deadline or process.poll() is not None:
            raise SystemExit("scripted peer did not start")
        time.sleep(0.05)
    with open(port_file) as source:
        port, hole = (int(word) for word in source.read().split())
    with open(os.path.join(directory, "black_hole.port"), "w") as out:
        out.write(str(hole))
    return port, process


def start_proxy(directory):
    root = os.path.join(directory, "tinyproxy")
    os.makedirs(root, exist_ok=True)
    port = free_port()
    conf = os.path.join(root, "tinyproxy.conf")
    configure("tinyproxy.conf.in", conf, root, port)
    process = launch(["tinyproxy", "-d", "-c", conf], os.path.join(root, "stdout.log"))
    return port, process


STARTERS = {"nginx": start_nginx, "scripted": start_scripted, "proxy": start_proxy}


def start(directory, names):
    stop(directory)
    os.makedirs(directory, exist_ok=True)
    lines = []
    with open(os.path.join(directory, "pids"), "w") as pids:
        for name in names:
            port, process = STARTERS[name](directory)
            pids.write("%d\n" % process.pid)
            pids.flush()
            wait_listening(port, process)
            lines.append("%s %d\n" % (name, port))
        # A port where nothing listens, for the refused connection.
        lines.append("refused %d\n" % free_port())
        hole_file = os.path.join(directory, "black_hole.port")
        if os.path.exists(hole_file):
            with open(hole_file) as source:
                lines.append("black_hole %s\n" % source.read())
    with open(os.path.join(directory, "http_peers.txt.tmp"), "w") as out:
        out.writelines(lines)
    os.replace(os.path.join(directory, "http_peers.txt.tmp"), os.path.join(directory, "http_peers.txt"))


def stop(directory):
    pid_file = os.path.join(directory, "pids")
    if not os.path.exists(pid_file):
        return
    with open(pid_file) as source:
        pids = [int(line) for line in source if line.strip()]
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    for pid in pids:
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
    os.remove(pid_file)
    peers_file = os.path.join(directory, "http_peers.txt")
    if os.path.exists(peers_file):
        os.remove(peers_file)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("start", "stop"):
        raise SystemExit(__doc__)
    directory = os.path.abspath(sys.argv[2])
    if sys.argv[1] == "start":
        start(directory, sys.argv[3:] or list(STARTERS))
    else:
        stop(directory)


if __name__ == "__main__":
    main()
