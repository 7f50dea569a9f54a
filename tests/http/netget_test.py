#!/usr/bin/env python3
"""netget as a program, against the peers of the fixture.

    netget_test.py PEERS_DIR WORK_DIR -- [EMULATOR...] NETGET

Checks its output lines, the files it writes and its exit codes. Windows
programs write CR LF to their standard streams; lines are compared without
the CRs.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import unittest

PEERS_DIR, WORK_DIR = sys.argv[1], sys.argv[2]
COMMAND = sys.argv[sys.argv.index("--") + 1:]
TIMEOUT_S = 60


def pattern(size):
    return bytes(((i * 131 + (i >> 8)) & 0xFF) for i in range(size))


def ports():
    with open(os.path.join(PEERS_DIR, "http_peers.txt")) as source:
        return {name: int(port) for name, port in (line.split() for line in source)}


class Netget(unittest.TestCase):
    def setUp(self):
        self.ports = ports()
        self.dir = os.path.join(WORK_DIR, self.id().rsplit(".", 1)[1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)

    def url(self, peer, path):
        return "http://127.0.0.1:%d%s" % (self.ports[peer], path)

    def run_netget(self, *args, preexec_fn=None):
        done = subprocess.run(COMMAND + list(args), cwd=self.dir, capture_output=True, timeout=TIMEOUT_S,
                              stdin=subprocess.DEVNULL, preexec_fn=preexec_fn)
        def normal(data):
            # A CR LF inside a message comes out as CR CR LF on Windows.
            while b"\r\n" in data:
                data = data.replace(b"\r\n", b"\n")
            return data
        return done.returncode, normal(done.stdout), normal(done.stderr)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as source:
            return source.read()

    def test_several_urls_on_one_client(self):
        first, second = self.url("nginx", "/files/size-100000.bin"), self.url("nginx", "/chunked/page.shtml")
        code, out, err = self.run_netget(first, "a.bin", second, "b.txt")
        self.assertEqual((code, err), (0, b""))
        lines = out.decode().splitlines()
        self.assertEqual(lines[0], "begin 100000")
        self.assertIn("work 100000", lines)
        self.assertIn("done %s 100000" % first, lines)
        self.assertEqual(lines[-1], "done %s 60000" % second)
        self.assertEqual(lines.count("end"), lines.count("begin 20000") + 1)
        self.assertEqual(self.read("a.bin"), pattern(100000))
        self.assertEqual(self.read("b.txt"), b"0123456789abcdef" * 1250 * 3)

    def test_refused_status_writes_nothing(self):
        code, out, err = self.run_netget(self.url("scripted", "/404"), "absent.bin")
        self.assertEqual(code, 1)
        self.assertEqual(err, b"ENetHTTPProtocolException: HTTP/1.1 404 Not Found\nstatus 404 body 12\n")
        self.assertEqual(out.decode().splitlines(), ["begin 12", "work 12", "end"])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "absent.bin")))

    def test_stops_at_the_first_failure(self):
        code, out, err = self.run_netget(self.url("nginx", "/files/size-1.bin"), "one.bin",
                                         self.url("refused", "/x"), "never.bin")
        self.assertEqual(code, 1)
        self.assertEqual(err, b"ENetConnectException: Erreur de socket # 10061\nConnexion refus\xe9e.\n")
        self.assertEqual(self.read("one.bin"), pattern(1))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "never.bin")))

    def test_through_a_proxy(self):
        code, out, err = self.run_netget("--proxy", "127.0.0.1:%d" % self.ports["proxy"],
                                         self.url("nginx", "/files/size-1048583.bin"), "big.bin")
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(self.read("big.bin"), pattern(1048583))

    def test_a_cut_connection_or_a_full_disk_leaves_the_former_file(self):
        former = b"the former file, kept whole"
        # RLIMIT_FSIZE stands for a full disk: a write beyond it fails (the
        # signal it would raise ignored), as one on a full volume does.
        def full_disk():
            resource.setrlimit(resource.RLIMIT_FSIZE, (50000, 50000))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        for name, path, limit, error in (
                ("cut", "/close-in-body", None, b"ENetConnectionClosed: "),
                ("full disk", "/files/size-100000.bin", full_disk, b"EWriteError: ")):
            with self.subTest(name):
                peer = "scripted" if path == "/close-in-body" else "nginx"
                with open(os.path.join(self.dir, "kept.bin"), "wb") as out:
                    out.write(former)
                code, out, err = self.run_netget(self.url(peer, path), "kept.bin", preexec_fn=limit)
                self.assertEqual(code, 1)
                self.assertTrue(err.startswith(error), err)
                self.assertEqual(self.read("kept.bin"), former)
                self.assertEqual(os.listdir(self.dir), ["kept.bin"], "no file of the download is left")

    def test_a_whole_body_replaces_the_former_file(self):
        os.makedirs(os.path.join(self.dir, "sub"))
        for name in ("top.bin", "sub/inner.bin"):
            with self.subTest(name):
                with open(os.path.join(self.dir, name), "wb") as out:
                    out.write(b"f" * 200000)
                code, out, err = self.run_netget(self.url("nginx", "/files/size-100000.bin"), name)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(self.read(name), pattern(100000))
        self.assertEqual(sorted(os.listdir(self.dir)), ["sub", "top.bin"])
        self.assertEqual(os.listdir(os.path.join(self.dir, "sub")), ["inner.bin"])

    def test_read_timeout(self):
        code, out, err = self.run_netget("--read-timeout", "500", self.url("scripted", "/silent"), "x")
        self.assertEqual((code, err), (1, b"ENetReadTimeout: D\xe9lai de lecture\n"))

    def test_usage(self):
        code, out, err = self.run_netget("only-one-argument")
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith(b"usage: netget"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
