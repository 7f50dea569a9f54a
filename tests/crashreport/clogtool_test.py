#!/usr/bin/env python3
"""Runs the clogtool program on log files written by hand and checks what it
prints, writes and returns. Usage: clogtool_test.py FIXTURES CLOGTOOL [EMULATOR...]
(with an emulator, paths are given to the tool in Wine's Z: form)."""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

FIXTURES, TOOL, EMULATOR = sys.argv[1], sys.argv[2], sys.argv[3:]
del sys.argv[1:]

REPORT = """CrashLog 5.1.3

Exception:
-----------------------------------
  2.2 Address: 00402000
  2.3 Module : setup.exe
  2.4 Type   : EFCreateError
  2.5 Message: Fichier {n} introuvable.

Call Stack Information:
-----------------------------------------------------
|Address |Module|Unit|Class|Procedure/Method|Line|
-----------------------------------------------------
-----------------------------------------------------

Modules Information:
--------------------

Registers:
----------
"""


def tool_path(path):
    return "Z:" + path.replace("/", "\\") if EMULATOR else path


def run(*args, file_size_limit=None):
    """The tool's exit code, standard output and standard error; with a file
    size limit, it writes no file beyond that many bytes (SIGXFSZ ignored, so
    that a write beyond it fails as on a full disk)."""
    converted = [tool_path(a) if a.startswith("/") else a for a in args]

    def limit_file_size():
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    result = subprocess.run(EMULATOR + [TOOL] + converted, capture_output=True, timeout=60,
                            preexec_fn=limit_file_size if file_size_limit is not None else None)
    return result.returncode, result.stdout.decode("cp1252").replace("\r\n", "\n"), result.stderr.decode("cp1252")


class ClogtoolTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="clogtool_")
        self.log = os.path.join(self.folder, "setup.clf")
        shutil.copy(os.path.join(FIXTURES, "handwritten.clf"), self.log)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(text.encode("cp1252"))
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_count_and_items(self):
        self.assertEqual(run("count", self.log), (0, "2\n", ""))
        cases = [  # (index, key, expected, reason)
            ("0", "2.4", "EDatabaseError", "a one-line item"),
            ("1", "2.5", "Accès refusé:_C:\\Quorvane\n.\nRéessayez.", "a multi-line item as stored"),
            ("0", "9.9", "", "an absent item is an empty line"),
            ("5", "1.3", "", "an index beyond the log"),
        ]
        for index, key, expected, reason in cases:
            self.assertEqual(run("item", self.log, index, key), (0, expected + "\n", ""), reason)

    def test_find(self):
        cases = [
            (["2.2=0045A1B2", "2.3=Helvin.exe"], 0, "every key in one report"),
            (["2.2=0045A1B2", "2.4=EInOutError"], 1, "keys from two reports"),
            (["2.4=EData"], 1, "a prefix is no match"),
            (["1.3=1.0.0.2"], 0, "the second report"),
        ]
        for pairs, code, reason in cases:
            self.assertEqual(run("find", self.log, *pairs)[0], code, reason)

    def test_xml_export_matches_the_reference_and_parses(self):
        out = os.path.join(self.folder, "setup.xml")
        self.assertEqual(run("xml", self.log, out)[0], 0)
        self.assertEqual(self.read(out), self.read(os.path.join(FIXTURES, "handwritten.xml")))
        doc = ElementTree.parse(out).getroot()
        logs = doc.findall("Log")
        self.assertEqual([log.get("Version") for log in logs], ["4.2.0", "5.1.3"])
        message = logs[1].find("General/Group[@ID='2']/Line[@ID='2.5']").get("Value")
        self.assertEqual(message, "Accès refusé: C:\\Quorvane\r\n\r\nRéessayez.")
        module = logs[0].find("Modules/Module")
        self.assertIsNone(module.get("Modified"), "older six-cell rows have no Modified")
        self.assertEqual(module.get("Path"), "C:\\Helvin")
        self.assertEqual(logs[0].find("CPU/MemoryDump/Line").get("Chars"), "ABC<.. ~abcdefgh")

    def test_add_keeps_the_capacity(self):
        report = self.write("report.txt", REPORT.format(n=1))  # LF line ends, as written by hand
        self.assertEqual(run("add", self.log, report, "2")[0], 0)
        self.assertEqual(run("count", self.log)[1], "2\n")
        self.assertEqual(run("item", self.log, "0", "1.3")[1], "1.0.0.2\n", "the oldest was dropped")
        self.assertEqual(run("item", self.log, "1", "2.5")[1], "Fichier 1 introuvable.\n")
        text = self.read(self.log)
        self.assertTrue(text.endswith(b"Registers:\r\n----------\r\n\r\n\r\n\r\n"))
        self.assertNotIn(b"\n\n", text.replace(b"\r\n", b"").replace(b"\r", b""))

    def test_add_stores_the_report_as_given(self):
        fresh = os.path.join(self.folder, "fresh.clf")
        # A report without its CPU section ends with an empty line: the
        # program stores it with that line, and so does the tool.
        first = REPORT.format(n=1) + "\n"
        second = REPORT.format(n=2)
        for text in (first, second):
            self.assertEqual(run("add", fresh, self.write("report.txt", text), "32")[0], 0)
        stored = [t.replace("\n", "\r\n").encode("cp1252") + b"\r\n\r\n\r\n" for t in (first, second)]
        self.assertEqual(self.read(fresh), stored[0] + b"\r\n" + stored[1])
        self.assertEqual(run("count", fresh)[1], "2\n")
        self.assertEqual(run("item", fresh, "0", "2.5")[1], "Fichier 1 introuvable.\n")
        self.assertEqual(run("item", fresh, "1", "2.5")[1], "Fichier 2 introuvable.\n")

    def test_xml_export_of_a_hostile_log_parses(self):
        # Register names are attribute names and values may hold any byte:
        # whatever a log holds, the export is XML that a parser accepts.
        hostile = (REPORT.format(n="\x01\x02\x1b[31m")
                   + 'EAX: 00000001   E"/><x y="1: 2\n'
                   + "<EBX: 3   ECX: 00000005\n"
                   + "ECX: 6   EDX: 0000\x0b007\n").replace("\n", "\r\n") + "\r\n\r\n\r\n"
        log = self.write("hostile.clf", hostile)
        out = os.path.join(self.folder, "hostile.xml")
        self.assertEqual(run("xml", log, out)[0], 0)
        doc = ElementTree.parse(out).getroot()
        registers = doc.find("Log/CPU/Registers")
        self.assertEqual(list(registers.attrib.items()),
                         [("EAX", "00000001"), ("ECX", "00000005"), ("EDX", "0000?007")])
        message = doc.find("Log/General/Group[@ID='2']/Line[@ID='2.5']").get("Value")
        self.assertEqual(message, "Fichier ???[31m introuvable.")

    def test_xml_export_carries_the_windows_1252_characters(self):
        # The log is Windows-1252 text: the export's references name the
        # characters its bytes stand for, the five bytes the code page
        # leaves undefined standing for themselves (as Windows converts them).
        every_byte = bytes(range(0x21, 0x100)) + b"."
        log = os.path.join(self.folder, "accents.clf")
        with open(log, "wb") as f:
            f.write(REPORT.format(n="{n}").replace("\n", "\r\n").encode("cp1252")
                    .replace(b"{n}", every_byte) + b"\r\n\r\n\r\n")
        out = os.path.join(self.folder, "accents.xml")
        self.assertEqual(run("xml", log, out)[0], 0)
        self.assertTrue(self.read(out).isascii())
        message = ElementTree.parse(out).getroot().find("Log/General/Group[@ID='2']/Line[@ID='2.5']").get("Value")
        expected = "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in every_byte)
        self.assertEqual(message, "Fichier " + expected + " introuvable.")
        self.assertIn("\u2018\u2019\u201c\u201d\u2022\u2013\u2014", message)

    @unittest.skipIf(EMULATOR, "the limit would also bound Wine's own files")
    def test_full_disk_leaves_the_log_as_it_was(self):
        # The new log is written beside the old one and replaces it only once
        # whole: a disk that fills up meanwhile costs no stored report.
        original = self.read(self.log)
        report = self.write("report.txt", REPORT.format(n=1))
        cases = [  # (capacity, reason)
            ("2", "the oldest report would be dropped"),
            ("32", "every report would be kept"),
        ]
        for capacity, reason in cases:
            code, stdout, stderr = run("add", self.log, report, capacity, file_size_limit=len(original) // 2)
            self.assertEqual((code, stdout, stderr), (2, "", "clogtool: Stream write error\n"), reason)
            self.assertEqual(self.read(self.log), original, reason)
            self.assertEqual(sorted(os.listdir(self.folder)), ["report.txt", "setup.clf"], reason)

    def test_thirty_third_report_drops_the_first(self):
        fresh = os.path.join(self.folder, "fresh.clf")
        for n in range(1, 34):
            report = self.write("report.txt", REPORT.format(n=n))
            self.assertEqual(run("add", fresh, report, "32")[0], 0)
        self.assertEqual(run("count", fresh)[1], "32\n")
        self.assertEqual(run("item", fresh, "0", "2.5")[1], "Fichier 2 introuvable.\n")
        self.assertEqual(run("item", fresh, "31", "2.5")[1], "Fichier 33 introuvable.\n")

    def test_failures_write_nothing(self):
        original = self.read(self.log)
        not_a_report = self.write("notes.txt", "Bonjour.\n")
        not_a_log = self.write("notes.clf", "Ceci n'est pas un journal.\n")
        out = os.path.join(self.folder, "out.xml")
        cases = [
            (["count", os.path.join(self.folder, "missing.clf")], "log file not found"),
            (["xml", os.path.join(self.folder, "missing.clf"), out], "log file not found"),
            (["add", self.log, not_a_report, "32"], "not a crash report"),
            (["add", self.log, self.write("lead.txt", "\n" + REPORT.format(n=1)), "32"], "not a crash report"),
            (["add", self.log, self.write("inside.txt", REPORT.format(n=1) + "\n\n\nsuite\n"), "32"],
             "not a crash report"),
            (["add", not_a_log, self.write("r.txt", REPORT.format(n=1)), "32"], "not a log file"),
            (["add", self.log, not_a_report, "many"], "CAPACITY must be a number"),
            (["item", self.log, "-1", "1.1"], "INDEX must be a number"),
            (["find", self.log, "nokey"], "not KEY=VALUE"),
            (["frobnicate"], "unknown command"),
            ([], "no command"),
        ]
        for args, message in cases:
            code, stdout, stderr = run(*args)
            self.assertEqual(code, 2, args)
            self.assertIn(message, stderr, args)
            self.assertEqual(stdout, "", args)
        self.assertEqual(self.read(self.log), original)
        self.assertEqual(self.read(not_a_log), "Ceci n'est pas un journal.\n".encode())
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main(verbosity=2)
