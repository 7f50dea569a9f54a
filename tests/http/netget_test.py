#!/usr/bin/env python3
"""netget as a program, against the peers of the fixture.

    netget_test.py PEERS_DIR WORK_DIR -- [EMULATOR...] NETGET

Checks its output lines, the files it writes and its exit codes. Windows
programs write CR LF to their standard streams; lines are compared without
the CRs.
"""
import os
import shutil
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

    def run_netget(self, *args):
        done = subprocess.run(COMMAND + list(args), cwd=self.dir, capture_output=True, timeout=TIMEOUT_S,
                              stdin=subprocess.DEVNULL)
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

    def test_read_timeout(self):
        code, out, err = self.run_netget("--read-timeout", "500", self.url("scripted", "/silent"), "x")
        self.assertEqual((code, err), (1, b"ENetReadTimeout: D\xe9lai de lecture\n"))

    def test_usage(self):
        code, out, err = self.run_netget("only-one-argument")
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith(b"usage: netget"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
