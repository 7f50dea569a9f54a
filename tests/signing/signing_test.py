#!/usr/bin/env python3
"""The Windows programs of a signing build carry valid Authenticode
signatures, and cldata, which writes the build-time data the signature must
cover, refuses what would break that: a program already signed, a windowed
program that lacks a routine the crash reporter patches."""
import argparse
import pathlib
import shutil
import subprocess
import sys
import unittest

ARGS = None


def run(*command):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, errors="replace")


class Signatures(unittest.TestCase):
    def test_every_program_verifies_against_the_authority(self):
        programs = sorted(ARGS.programs.rglob("*.exe"))
        self.assertTrue(any(p.name == "install.exe" for p in programs), programs)
        for program in programs:
            with self.subTest(program=program.relative_to(ARGS.programs)):
                result = run(ARGS.osslsigncode, "verify", "-CAfile", ARGS.authority, "-in", program)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("Signature verification: ok", result.stdout)

    def test_nested_copy_holds_two_signatures(self):
        nested = ARGS.programs / "nested" / "install.exe"
        result = run(ARGS.osslsigncode, "verify", "-CAfile", ARGS.authority, "-in", nested)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Number of verified signatures: 2", result.stdout)

    def test_a_changed_byte_fails_verification(self):
        changed = ARGS.scratch / "changed.exe"
        data = bytearray((ARGS.programs / "netget.exe").read_bytes())
        data[len(data) // 2] ^= 1
        changed.write_bytes(data)
        result = run(ARGS.osslsigncode, "verify", "-CAfile", ARGS.authority, "-in", changed)
        self.assertNotEqual(result.returncode, 0, result.stdout)


class CldataAroundSigning(unittest.TestCase):
    def cldata(self, shipped, *hooks):
        arguments = [ARGS.cldata, "--image", ARGS.programs / "install.exe.debug", "--output", shipped,
                     "--options", ARGS.options, "--password", "test"]
        for hook in hooks:
            arguments += ["--hook", hook]
        return run(*arguments)

    def copy(self, name):
        target = ARGS.scratch / name
        shutil.copyfile(ARGS.programs / name, target)
        return target

    def test_a_signed_program_is_refused_and_left_as_it_was(self):
        shipped = self.copy("install.exe")
        before = shipped.read_bytes()
        result = self.cldata(shipped)
        self.assertEqual(result.returncode, 2, result.stdout)
        self.assertIn("is signed: write the build-time data before signing", result.stderr)
        self.assertEqual(shipped.read_bytes(), before)

    def test_a_routine_the_program_lacks_fails_and_nothing_is_written(self):
        shipped = ARGS.scratch / "unsigned.exe"
        # The stripped program as the build has it before signing.
        subprocess.run([ARGS.osslsigncode, "remove-signature", "-in", ARGS.programs / "install.exe",
                        "-out", shipped], check=True, capture_output=True)
        before = shipped.read_bytes()
        result = self.cldata(shipped, "0=TApplication.HandleException", "1=TApplication.NoSuchRoutine")
        self.assertEqual(result.returncode, 2, result.stdout)
        self.assertIn("has no routine TApplication.NoSuchRoutine to hook", result.stderr)
        self.assertEqual(shipped.read_bytes(), before)
        result = self.cldata(shipped, "0=TApplication.HandleException", "1=TApplication.ShowException")
        self.assertEqual(result.returncode, 0, result.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("osslsigncode", "authority", "programs", "cldata", "options", "scratch"):
        parser.add_argument("--" + name, type=pathlib.Path, required=True)
    ARGS, rest = parser.parse_known_args()
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    ARGS.scratch.mkdir(parents=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
