#!/usr/bin/env python3
"""Runs distsign as release staff do and checks what it writes, prints and
returns; openssl's command line checks its signatures independently.
Usage: distsign_test.py DISTSIGN OPENSSL"""
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TOOL, OPENSSL = sys.argv[1], sys.argv[2]
del sys.argv[1:]

PAYLOAD = {
    "ravel/install/GDS32.DLL": b"MZ engine library\x00\x01",
    "ravel/update/helvin26.zip": b"PK\x03\x04" + bytes(range(256)) * 40,
    "ravel/update/maj_ravel.zip": b"PK\x05\x06" + b"\x00" * 18,
}


def run(*args, timeout=60):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=timeout)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def der_integer(value):
    body = value.lstrip(b"\x00") or b"\x00"
    if body[0] & 0x80:
        body = b"\x00" + body
    return b"\x02" + bytes([len(body)]) + body


def der_from_raw(raw):
    """r and s as 64 bytes into the DER sequence openssl reads."""
    body = der_integer(raw[:32]) + der_integer(raw[32:])
    return b"\x30" + bytes([len(body)]) + body


def raw_from_der(der):
    assert der[0] == 0x30
    out, at = b"", 2
    for _ in range(2):
        assert der[at] == 0x02
        length = der[at + 1]
        out += der[at + 2:at + 2 + length].lstrip(b"\x00").rjust(32, b"\x00")
        at += 2 + length
    return out


class DistsignTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="distsign_")
        self.dir = self.path("dist")
        self.fresh_dist()
        self.key, self.pub = self.path("vendor.pem"), self.path("vendor-public.pem")
        self.assertEqual(run("keygen", self.key, self.pub)[0], 0)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def fresh_dist(self):
        """The payload alone, whatever the folder held."""
        shutil.rmtree(self.dir, ignore_errors=True)
        for name, data in PAYLOAD.items():
            self.write(os.path.join("dist", name), data)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def flip(self, name, at=-1):
        data = bytearray(self.read(name))
        data[at] ^= 0x01
        self.write(name, bytes(data))

    def sign(self):
        code, out, err = run("sign", self.key, self.dir)
        self.assertEqual(code, 0, err)
        return out

    def verify(self):
        return run("verify", self.pub, self.dir)

    def expect_failure_naming(self, name):
        code, _, err = self.verify()
        self.assertEqual(code, 1, err)
        self.assertIn(os.path.join(self.dir, name).replace(os.sep, "/"), err)

    # -- round trip -----------------------------------------------------

    def test_keygen_writes_pem_files_the_private_one_for_its_owner_only(self):
        self.assertTrue(self.read("vendor.pem").startswith(b"-----BEGIN PRIVATE KEY-----\n"))
        self.assertTrue(self.read("vendor-public.pem").startswith(b"-----BEGIN PUBLIC KEY-----\n"))
        self.assertEqual(stat.S_IMODE(os.stat(self.key).st_mode) & 0o077, 0)
        text = subprocess.run([OPENSSL, "pkey", "-in", self.key, "-noout", "-text"], capture_output=True,
                              check=True).stdout.decode()
        self.assertIn("prime256v1", text)

    def test_sign_lists_every_file_in_byte_order_then_verify_passes(self):
        out = self.sign()
        expected = b"".join(
            hashlib.sha256(PAYLOAD[name]).hexdigest().encode() + b"  /" + name.encode() + b"\r\n"
            for name in sorted(PAYLOAD))
        self.assertEqual(self.read("dist/ravel/manifest.txt"), expected)
        self.assertEqual(len(self.read("dist/ravel/manifest.sig")), 64)
        self.assertIn("signed 3 files", out)
        code, out, err = self.verify()
        self.assertEqual((code, err), (0, ""))
        self.assertIn("verified 3 files", out)

    def test_signing_again_replaces_the_list_and_leaves_it_out(self):
        self.sign()
        self.write("dist/ravel/update/nouveau.txt", b"new")
        self.sign()
        listed = self.read("dist/ravel/manifest.txt").decode()
        self.assertIn("  /ravel/update/nouveau.txt\r\n", listed)
        self.assertNotIn("manifest", listed)
        self.assertEqual(self.verify()[0], 0)
        self.assertEqual(sorted(os.listdir(self.path("dist/ravel"))), ["install", "manifest.sig", "manifest.txt", "update"])

    def test_openssl_accepts_the_signature(self):
        self.sign()
        self.write("sig.der", der_from_raw(self.read("dist/ravel/manifest.sig")))
        result = subprocess.run([OPENSSL, "dgst", "-sha256", "-verify", self.pub, "-signature", self.path("sig.der"),
                                 self.path("dist/ravel/manifest.txt")], capture_output=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_signature_made_by_openssl_passes(self):
        self.sign()
        subprocess.run([OPENSSL, "dgst", "-sha256", "-sign", self.key, "-out", self.path("sig.der"),
                        self.path("dist/ravel/manifest.txt")], check=True)
        self.write("dist/ravel/manifest.sig", raw_from_der(self.read("sig.der")))
        self.assertEqual(self.verify()[0], 0)

    # -- tampering ------------------------------------------------------

    def test_a_flipped_byte_in_a_file_is_named(self):
        for name in PAYLOAD:
            with self.subTest(name):
                self.sign()
                self.flip("dist/" + name, at=len(PAYLOAD[name]) // 2)
                self.expect_failure_naming(name)
                self.write("dist/" + name, PAYLOAD[name])

    def test_a_flipped_byte_in_the_list_breaks_the_signature(self):
        self.sign()
        self.flip("dist/ravel/manifest.txt", at=10)
        self.expect_failure_naming("ravel/manifest.sig")

    def test_a_flipped_byte_in_the_signature(self):
        self.sign()
        self.flip("dist/ravel/manifest.sig", at=40)
        self.expect_failure_naming("ravel/manifest.sig")

    def test_a_signature_made_with_another_key(self):
        self.sign()
        self.assertEqual(run("keygen", self.path("other.pem"), self.path("other-public.pem"))[0], 0)
        self.assertEqual(run("sign", self.path("other.pem"), self.dir)[0], 0)
        self.expect_failure_naming("ravel/manifest.sig")

    def test_a_missing_list_or_signature(self):
        for name in ("ravel/manifest.txt", "ravel/manifest.sig"):
            with self.subTest(name):
                self.sign()
                os.remove(self.path("dist/" + name))
                self.expect_failure_naming(name)

    def test_a_missing_file_and_a_file_the_list_lacks(self):
        self.sign()
        os.remove(self.path("dist/ravel/update/maj_ravel.zip"))
        self.write("dist/ravel/update/intrus.exe", b"MZ")
        code, _, err = self.verify()
        self.assertEqual(code, 1)
        self.assertIn("ravel/update/maj_ravel.zip", err)
        self.assertIn("ravel/update/intrus.exe: not in the digest list", err)

    def test_a_signed_list_that_breaks_its_format(self):
        self.sign()
        self.write("dist/ravel/manifest.txt", self.read("dist/ravel/manifest.txt").replace(b"\r\n", b"\n"))
        subprocess.run([OPENSSL, "dgst", "-sha256", "-sign", self.key, "-out", self.path("sig.der"),
                        self.path("dist/ravel/manifest.txt")], check=True)
        self.write("dist/ravel/manifest.sig", raw_from_der(self.read("sig.der")))
        code, _, err = self.verify()
        self.assertEqual(code, 1)
        self.assertIn("manifest.txt: manifest line 1: does not end in CR LF", err)

    # -- hostile folders -------------------------------------------------

    def test_verify_reads_regular_files_only(self):
        # Each would hold the tool for ever, or read without end, if read.
        plants = {
            "a named pipe": os.mkfifo,
            "a link to an endless device": lambda path: os.symlink("/dev/zero", path),
            "a folder": os.mkdir,
        }
        for name in ("ravel/update/maj_ravel.zip", "ravel/manifest.txt", "ravel/manifest.sig"):
            for kind, plant in plants.items():
                with self.subTest(name=name, kind=kind):
                    self.fresh_dist()
                    self.sign()
                    full = self.path("dist/" + name)
                    os.remove(full)
                    plant(full)
                    code, _, err = run("verify", self.pub, self.dir, timeout=20)
                    self.assertEqual(code, 1, err)
                    self.assertIn(full + " is not a regular file", err)

    def test_sign_never_writes_through_a_link_planted_at_its_temporary_names(self):
        for planted in ("ravel/manifest.txt.new", "ravel/manifest.sig.new"):
            for target_exists in (True, False):
                with self.subTest(planted=planted, target_exists=target_exists):
                    self.fresh_dist()
                    outside = self.path("outside.txt")
                    if os.path.lexists(outside):
                        os.remove(outside)
                    if target_exists:
                        self.write("outside.txt", b"outside the distribution")
                    os.symlink(outside, self.path("dist/" + planted))
                    code, _, err = run("sign", self.key, self.dir)
                    self.assertEqual(code, 2, err)
                    self.assertIn("cannot create", err)
                    if target_exists:
                        self.assertEqual(self.read("outside.txt"), b"outside the distribution")
                    else:
                        self.assertFalse(os.path.lexists(outside))
                    self.assertEqual(sorted(os.listdir(self.path("dist/ravel"))),
                                     sorted(["install", "update", os.path.basename(planted)]),
                                     "nothing written, the link left as it was")

    # -- usage errors ---------------------------------------------------

    def test_usage_errors(self):
        for args in ([], ["frobnicate"], ["keygen", self.path("k")], ["sign", self.key],
                     ["verify", self.pub, self.dir, "extra"], ["sign"], ["verify"]):
            with self.subTest(args):
                code, out, err = run(*args)
                self.assertEqual(code, 2)
                self.assertIn("usage: distsign keygen KEYFILE PUBFILE", err)
                self.assertEqual(out, "")

    def test_help(self):
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        self.assertIn("Exit codes: 0 success, 1 failed verification, 2", out)

    def test_keygen_never_replaces_a_key(self):
        before = self.read("vendor.pem")
        for args in ((self.key, self.path("new-public.pem")), (self.path("new.pem"), self.pub)):
            with self.subTest(args):
                code, _, err = run("keygen", *args)
                self.assertEqual(code, 2)
                self.assertIn("exists, left unchanged", err)
        self.assertEqual(self.read("vendor.pem"), before)
        self.assertFalse(os.path.exists(self.path("new.pem")))
        self.assertFalse(os.path.exists(self.path("new-public.pem")))

    def test_keys_of_the_wrong_kind_write_nothing(self):
        self.write("p384.pem", subprocess.run([OPENSSL, "genpkey", "-algorithm", "EC", "-pkeyopt",
                                               "ec_paramgen_curve:P-384"], capture_output=True, check=True).stdout)
        self.write("locked.pem", subprocess.run([OPENSSL, "pkcs8", "-topk8", "-in", self.key, "-passout",
                                                 "pass:secret", "-v2", "aes-256-cbc"], capture_output=True,
                                                check=True).stdout)
        for command, key, reason in (("sign", self.pub, "not an unencrypted PEM private key"),
                                     ("sign", self.path("locked.pem"), "not an unencrypted PEM private key"),
                                     ("sign", self.path("p384.pem"), "not a key of the P-256 curve"),
                                     ("sign", self.path("missing.pem"), "missing.pem"),
                                     ("verify", self.key, "is not a PEM public key of the P-256 curve")):
            with self.subTest(key=key, command=command):
                code, _, err = run(command, key, self.dir)
                self.assertEqual(code, 2)
                self.assertIn(reason, err)
                self.assertFalse(os.path.exists(self.path("dist/ravel/manifest.txt")))

    def test_folders_it_cannot_sign_write_nothing(self):
        self.write("dist/ravel/update/avec blanc.zip", b"PK")
        code, _, err = run("sign", self.key, self.dir)
        self.assertEqual(code, 2)
        self.assertIn("a name the digest list cannot carry", err)
        self.assertFalse(os.path.exists(self.path("dist/ravel/manifest.txt")))
        code, _, err = run("sign", self.key, self.path("nowhere"))
        self.assertEqual(code, 2)
        self.assertIn("no folder", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
