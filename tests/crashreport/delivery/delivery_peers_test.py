#!/usr/bin/python3
"""Every way of delivering a crash report, against real peers on loopback.

    delivery_peers_test.py PROBE FAKE_MAPI MAILTO_CATCHER SUBJECT [EMULATOR...]

The probe (delivery_probe.exe, under Wine through EMULATOR) delivers one
report with the module's options as each test writes them; the crash
subject (crash_subject.exe) is a program whose failure goes the whole way
from the exception to the upload. The peers are
Debian's: aiosmtpd for SMTP, dnsmasq for the MX record, pyftpdlib for FTP,
Python's standard library for HTTP and HTTPS (with authorities made by
openssl for the test), and a scripted UDP peer for hostile DNS answers.
Every peer listens on a loopback port chosen free when it starts, and is
stopped when its test ends (dnsmasq by its PID). Debian's /usr/bin/python3
runs this file: the peers' modules are Debian packages.
"""
import base64
import email
import email.policy
import http.server
import os
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../testservers/upload"))
from test_authority import make_authority, make_server_certificate  # noqa: E402
from upload_server import parse_multipart  # noqa: E402

PROBE, FAKE_MAPI, CATCHER, SUBJECT, EMULATOR = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
del sys.argv[1:]

START_LIMIT_S = 20
REPORT_TEXT = "Rapport d'erreur: \u00e9\u00e8\u00e0\r\nLine two.\r\n".encode("cp1252")
LOG_COPY = REPORT_TEXT + b"\r\n\r\n\r\n"
# Bytes of every value, in a length no block size divides.
EXTRA_BYTES = bytes((i * 131 + (i >> 8)) & 0xFF for i in range(70001))
SMTP_PASSWORD = "S3cr\u00e9t-smtp"
UPLOAD_PASSWORD = "upl0ad-secret"


def windows_path(path):
    return "Z:" + path.replace("/", "\\") if EMULATOR else path


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wine(*args, check=True):
    subprocess.run(EMULATOR + list(args), check=check, capture_output=True, timeout=120)


def secrets_in(text):
    """The passwords, in the clear or in Base64, that a text shows."""
    found = []
    for secret in (SMTP_PASSWORD, UPLOAD_PASSWORD):
        encoded = secret.encode("cp1252")
        for form in (encoded, base64.b64encode(encoded), base64.b64encode(b"clinic:" + encoded)):
            if form.decode("ascii", "replace") in text:
                found.append(form)
    return found


class Probe:
    """One delivery: the options file, the log's folder and the temporary
    folder of the probe."""

    def __init__(self, folder):
        self.folder = folder
        self.temp = os.path.join(folder, "tmp")
        self.logs = os.path.join(folder, "logs")
        os.makedirs(self.temp)
        os.makedirs(self.logs)
        with open(os.path.join(folder, "extra.bin"), "wb") as out:
            out.write(EXTRA_BYTES)
        self.extra = os.path.join(folder, "extra.bin")

    def run(self, options, *extra_args, env=None, timeout=240):
        lines = ["Enabled=true", "ExtraFiles=" + windows_path(self.extra)]
        # No progress window of the client, no screenshot, no last page
        # unless a test asks.
        lines += ["%s=%s" % item for item in dict({"SendFlags": "0"}, **options).items()]
        options_file = os.path.join(self.folder, "options.ini")
        with open(options_file, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
        environment = dict(os.environ)
        environment.update(env or {})
        result = subprocess.run(
            EMULATOR + [PROBE, windows_path(options_file), windows_path(os.path.join(self.logs, "install.clf")),
                        windows_path(self.temp)] + list(extra_args),
            capture_output=True, timeout=timeout, env=environment)
        output = result.stdout.decode("cp1252")
        return result.returncode, output

    def temporary_files(self):
        return sorted(os.listdir(self.temp))


# ---------------------------------------------------------------- SMTP peer

class MailRecorder:
    def __init__(self, refused=()):
        self.refused = set(refused)
        self.messages = []
        self.logins = []

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refused:
            return "550 5.1.1 no such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.messages.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.original_content))
        return "250 Message accepted for delivery"

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        self.logins.append((mechanism, auth_data.login, auth_data.password))
        ok = auth_data.login == b"clinic" and auth_data.password == SMTP_PASSWORD.encode("cp1252")
        return AuthResult(success=ok)


class SmtpPeer:
    def __init__(self, recorder, with_login):
        self.port = free_port()
        extra = dict(authenticator=recorder.authenticate, auth_required=True, auth_require_tls=False) \
            if with_login else {}
        self.controller = Controller(recorder, hostname="127.0.0.1", port=self.port, **extra)
        self.controller.start()

    def stop(self):
        self.controller.stop()


class LoopbackPeer:
    """A peer on loopback answering from a thread of its own: serve_one
    takes one connection or datagram; stop ends the thread and closes the
    socket."""

    def serve_from(self, sock):
        self._socket = sock
        sock.settimeout(0.1)
        self.port = sock.getsockname()[1]
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while self.running:
            try:
                self.serve_one()
            except OSError:
                continue

    def stop(self):
        self.running = False
        self.thread.join()
        self._socket.close()


class StuckSmtp(LoopbackPeer):
    """A server that never says a word ("silent"), or that answers up to
    DATA and then reads no more, with a small receive buffer
    ("stop-reading")."""

    def __init__(self, mode):
        self.mode = mode
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if mode == "stop-reading":
            # Inherited by the accepted connections: their window stays small.
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(5)
        self.connections = []
        self.serve_from(self.listener)

    def serve_one(self):
        connection, _ = self.listener.accept()
        self.connections.append(connection)
        if self.mode == "stop-reading":
            threading.Thread(target=self.answer_up_to_data, args=(connection,), daemon=True).start()

    def answer_up_to_data(self, connection):
        try:
            connection.sendall(b"220 ready\r\n")
            with connection.makefile("rb") as commands:
                for command in commands:
                    if command.upper().startswith(b"DATA"):
                        connection.sendall(b"354 go ahead\r\n")
                        return
                    connection.sendall(b"250 ok\r\n")
        except OSError:
            pass

    def stop(self):
        super().stop()
        for connection in self.connections:
            connection.close()


def attachments_of(raw_message):
    message = email.message_from_bytes(raw_message, policy=email.policy.compat32)
    parts = {}
    for part in message.walk():
        name = part.get_filename()
        if name:
            parts[name] = part.get_payload(decode=True)
    return message, parts


# ---------------------------------------------------------------- HTTP peer

class UploadHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers["Content-Length"])
        body = self.rfile.read(length)
        fields, files = parse_multipart(self.headers["Content-Type"], body)
        upload = {"path": self.path, "headers": dict(self.headers), "fields": fields, "files": files, "body": body}
        if self.server.windows_while_receiving:
            # The X server's windows while the sender waits for the answer.
            upload["windows"] = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True,
                                               text=True).stdout
        self.server.uploads.append(upload)
        status = 500 if self.path.endswith("/fail") else 200
        self.send_response(status)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def log_message(self, *args):
        pass


class UploadServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


class HttpPeer:
    def __init__(self, tls_context=None):
        self.server = UploadServer(("127.0.0.1", 0), UploadHandler)
        self.server.uploads = []
        self.server.windows_while_receiving = False
        if tls_context is not None:
            self.server.socket = tls_context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


# ----------------------------------------------------------------- DNS peers

class Dnsmasq:
    """dnsmasq on a loopback port naming "localhost" as the mail exchanger
    of quorvane.test; stopped by its PID."""

    def __init__(self, folder):
        self.port = free_port(socket.SOCK_DGRAM)
        self.log = os.path.join(folder, "dnsmasq.log")
        self.process = subprocess.Popen(
            ["/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
             "--no-poll", "--bind-interfaces", "--listen-address=127.0.0.1", "--port=%d" % self.port,
             "--mx-host=quorvane.test,localhost,10", "--pid-file=", "--log-queries",
             "--log-facility=" + self.log],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        # A UDP port cannot be waited on: each probe waits on its socket
        # for dnsmasq's answer, until one comes or the limit passes.
        deadline = time.monotonic() + START_LIMIT_S
        while not self.answers():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("dnsmasq did not start")

    def answers(self):
        query = b"\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x08quorvane\x04test\x00\x00\x0f\x00\x01"
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as client:
            client.settimeout(0.2)
            try:
                client.sendto(query, ("127.0.0.1", self.port))
                return client.recv(512)[:2] == b"\x12\x34"
            except OSError:
                return False

    def stop(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, 15)
            self.process.wait(timeout=10)


class HostileDns(LoopbackPeer):
    """Answers every query with a record whose exchange name points at
    itself."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.queries = 0
        self.serve_from(self.socket)

    def serve_one(self):
        query, sender = self.socket.recvfrom(512)
        self.queries += 1
        answer = bytearray(query)
        answer[2:4] = b"\x81\x80"
        answer[6:8] = b"\x00\x01"
        loop_at = len(answer) + 14
        answer += b"\xc0\x0c\x00\x0f\x00\x01\x00\x00\x0e\x10\x00\x04\x00\x0a"
        answer += bytes([0xC0 | (loop_at >> 8), loop_at & 0xFF])
        self.socket.sendto(bytes(answer), sender)


# --------------------------------------------------------------------- tests

class DeliveryTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hvdelivery_")
        self.probe = Probe(self.folder)
        self.stops = []

    def tearDown(self):
        for stop in reversed(self.stops):
            stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def peer(self, peer):
        self.stops.append(peer.stop)
        return peer

    def deliver(self, options, *args, expect_delivered=True, **kwargs):
        code, output = self.probe.run(options, *args, **kwargs)
        self.assertEqual(code, 0 if expect_delivered else 1, output)
        self.assertEqual(self.probe.temporary_files(), [], "nothing stays in the temporary folder")
        self.assertEqual(secrets_in(output), [], output)
        return output

    def assertLogCopyAndExtra(self, files):
        self.assertEqual(files["extra.bin"], EXTRA_BYTES)
        self.assertEqual(files["install.clf"], LOG_COPY)


class SmtpDelivery(DeliveryTest):
    def smtp_options(self, port, recipients, **more):
        options = {"MailMode": "2", "MailServerHost": "127.0.0.1", "MailServerPort": str(port),
                   "MailSender": "crashlog@quorvane.test", "MailRecipients": recipients,
                   "MailSubject": "Erreur dans l'installation", "MailBody": '"Bonjour,\\r\\n.\\r\\nle rapport suit."'}
        options.update(more)
        return options

    def test_message_arrives_with_its_attachments_intact(self):
        recorder = MailRecorder()
        server = self.peer(SmtpPeer(recorder, with_login=False))
        output = self.deliver(self.smtp_options(server.port, "support@quorvane.test"))
        self.assertEqual(len(recorder.messages), 1, output)
        sender, recipients, raw = recorder.messages[0]
        self.assertEqual((sender, recipients), ("crashlog@quorvane.test", ["support@quorvane.test"]))
        message, files = attachments_of(raw)
        self.assertEqual(message["Subject"], "Erreur dans l'installation")
        self.assertEqual(message["To"], "<support@quorvane.test>")
        self.assertEqual(message.get_payload()[0].get_payload(), "Bonjour,\r\n.\r\nle rapport suit.\r\n")
        self.assertLogCopyAndExtra(files)
        self.assertIn("progress: Message 1/1: Connecting with server...", output)
        self.assertIn("progress: Message 1/1: Sending message...", output)
        self.assertIn("progress: 100 %", output)
        self.assertEqual(recorder.logins, [])

    def test_login_and_a_refused_recipient_whose_warning_holds_the_dialogue(self):
        recorder = MailRecorder(refused=["nobody@quorvane.test"])
        server = self.peer(SmtpPeer(recorder, with_login=True))
        output = self.deliver(self.smtp_options(server.port, "nobody@quorvane.test; support@quorvane.test",
                                                MailServerUser="clinic", MailServerPassword=SMTP_PASSWORD))
        self.assertEqual(len(recorder.logins), 2, "one connection per recipient")
        self.assertEqual(recorder.logins[0], ("LOGIN", b"clinic", SMTP_PASSWORD.encode("cp1252")))
        self.assertEqual([m[1] for m in recorder.messages], [["support@quorvane.test"]])
        self.assertLogCopyAndExtra(attachments_of(recorder.messages[0][2])[1])
        warnings = [line for line in output.splitlines() if line.startswith("warning")]
        self.assertEqual(len(warnings), 1, output)
        self.assertTrue(warnings[0].startswith("warning ceEmailSMTPError (box): [SMTP] Connected to 127.0.0.1 port "),
                        warnings[0])
        self.assertIn("\\r\\nAUTH LOGIN\\r\\n334 ", warnings[0])
        self.assertIn("\\r\\n(password hidden)\\r\\n235 ", warnings[0])
        self.assertIn("\\r\\nRCPT TO:<nobody@quorvane.test>\\r\\n550 5.1.1 no such user here\\r\\n", warnings[0])
        self.assertIn("progress: Message 1/2: Connecting with server...", output)
        self.assertIn("progress: Message 2/2: Connected with server.", output)

    def test_a_refused_password_fails_without_showing_it(self):
        recorder = MailRecorder()
        server = self.peer(SmtpPeer(recorder, with_login=True))
        # aiosmtpd holds back its 535, possibly past the reply time-out (a
        # short one, so that the test does not wait out the product's): either
        # way the dialogue fails without the password.
        output = self.deliver(self.smtp_options(server.port, "support@quorvane.test", MailServerUser="clinic",
                                                MailServerPassword=UPLOAD_PASSWORD),
                              "--smtp-timeouts", "10000", expect_delivered=False)
        self.assertIn("warning ceEmailSMTPError (box): [SMTP] ", output)
        self.assertEqual(recorder.messages, [])


    def test_a_server_that_stops_answering_or_reading_fails_the_delivery_with_the_reason(self):
        # More than the server's window and the client's send buffer hold.
        with open(self.probe.extra, "wb") as out:
            out.write(EXTRA_BYTES * 200)
        for mode, reason in (("silent", "Socket timeout."), ("stop-reading", 'Error into "send": "')):
            with self.subTest(mode=mode):
                server = self.peer(StuckSmtp(mode))
                output = self.deliver(self.smtp_options(server.port, "support@quorvane.test"),
                                      "--smtp-timeouts", "1000", expect_delivered=False)
                self.assertIn("warning ceEmailSMTPError (box): [SMTP] " + reason, output)


class DirectMxDelivery(DeliveryTest):
    def test_each_recipient_goes_to_the_exchanger_dnsmasq_names(self):
        recorder = MailRecorder()
        server = self.peer(SmtpPeer(recorder, with_login=False))
        dns = self.peer(Dnsmasq(self.folder))
        output = self.deliver({"MailMode": "3", "MailServerPort": str(server.port),
                               "MailServerHost": "unused.invalid", "MailServerUser": "clinic",
                               "MailServerPassword": SMTP_PASSWORD, "MailSender": "crashlog@quorvane.test",
                               "MailRecipients": "a@quorvane.test;b@quorvane.test", "MailSubject": "MX"},
                              "--dns", "127.0.0.1:%d" % dns.port)
        self.assertEqual(sorted(m[1][0] for m in recorder.messages), ["a@quorvane.test", "b@quorvane.test"])
        self.assertEqual(recorder.logins, [], "straight to the exchanger, without authentication")
        self.assertIn("progress: Message 1/2: Resolving DNS...", output)
        self.assertIn("progress: Message 2/2: Resolving DNS...", output)
        with open(dns.log) as log:
            self.assertIn("query[MX] quorvane.test", log.read())

    def test_hostile_answers_end_in_the_failure_within_the_budget(self):
        hostile = self.peer(HostileDns())
        started = time.monotonic()
        output = self.deliver({"MailMode": "3", "MailServerPort": "9", "MailSender": "crashlog@quorvane.test",
                               "MailRecipients": "a@quorvane.test"},
                              "--dns", "127.0.0.1:%d" % hostile.port, expect_delivered=False)
        self.assertIn("warning ceEmailSMTPError (box): [SMTP] Cannot resolve the \"quorvane.test\" MX record.",
                      output)
        self.assertGreaterEqual(hostile.queries, 5, "asked again in every pass")
        print("hostile MX lookup ended after %.1f s" % (time.monotonic() - started))


class UploadDelivery(DeliveryTest):
    def upload_options(self, url, **more):
        options = {"WebMode": "1", "UploadUrl": url, "UploadUser": "clinic", "UploadPassword": UPLOAD_PASSWORD}
        options.update(more)
        return options

    def test_http_post_carries_fields_files_and_basic_authorization(self):
        server = self.peer(HttpPeer())
        output = self.deliver(self.upload_options(" http://user:x@127.0.0.1/crash/in.php ",
                                                  UploadPort=str(server.port)))
        self.assertEqual(len(server.server.uploads), 1, output)
        upload = server.server.uploads[0]
        self.assertEqual(upload["path"], "/crash/in.php")
        self.assertEqual(upload["headers"]["User-Agent"], "CrashLog")
        expected = base64.b64encode(b"clinic:" + UPLOAD_PASSWORD.encode()).decode()
        self.assertEqual(upload["headers"]["Authorization"], "Basic " + expected)
        self.assertTrue(upload["headers"]["Content-Type"].startswith(
            "multipart/form-data; boundary=---------------------------"))
        self.assertEqual(upload["fields"], {"clinic": "Cabinet \u00e9t\u00e9".encode("cp1252")})
        self.assertEqual(upload["files"]["cl_upload_file_0"], ("extra.bin", EXTRA_BYTES))
        self.assertEqual(upload["files"]["cl_upload_file_1"], ("install.clf", LOG_COPY))
        self.assertEqual(output.splitlines()[:3], ["attachment " + windows_path(self.probe.extra),
                                                   "attachment " + windows_path(self.probe.temp) + "\\install.clf",
                                                   "before upload"])

    def test_a_server_error_fails_with_its_status(self):
        server = self.peer(HttpPeer())
        output = self.deliver(self.upload_options("127.0.0.1/fail", UploadPort=str(server.port)),
                              expect_delivered=False)
        self.assertIn("warning ceWebHTTPError (box): HTTP error code: 500 (Internal Server Error)", output)
        self.assertIn("failed upload", output)

    def test_a_closed_port_fails_with_the_library_text_and_the_report_goes_to_the_clipboard(self):
        output = self.deliver(self.upload_options("127.0.0.1/in", UploadPort=str(free_port()), BehaviourFlags="0x20"),
                              "--print-clipboard", expect_delivered=False)
        self.assertIn("warning ceWebHTTPError (box): HTTP error code: 12029 "
                      "(The attempt to connect to the server failed.)", output)
        self.assertIn("clipboard: " + REPORT_TEXT.decode("cp1252").replace("\r\n", "\\r\\n"), output)

    def test_packed_timestamped_attachments_open_with_debians_tar_and_gzip(self):
        server = self.peer(HttpPeer())
        self.deliver(self.upload_options("127.0.0.1/in", UploadPort=str(server.port), SendFlags="0x0300"))
        files = server.server.uploads[0]["files"]
        self.assertEqual(list(files), ["cl_upload_file_0"])
        name, data = files["cl_upload_file_0"]
        self.assertEqual(name, "CompressFiles_20261213060509.tgz")
        pack = os.path.join(self.folder, name)
        with open(pack, "wb") as out:
            out.write(data)
        listing = subprocess.run(["tar", "-tzf", pack], check=True, capture_output=True, text=True).stdout
        self.assertEqual(listing.split(), ["extra_20261213060509.bin", "install_20261213060509.clf"])
        unpacked = os.path.join(self.folder, "unpacked")
        os.makedirs(unpacked)
        subprocess.run(["tar", "-xzf", pack, "-C", unpacked], check=True)
        with open(os.path.join(unpacked, "extra_20261213060509.bin"), "rb") as f:
            self.assertEqual(f.read(), EXTRA_BYTES)
        with open(os.path.join(unpacked, "install_20261213060509.clf"), "rb") as f:
            self.assertEqual(f.read(), LOG_COPY)
        gzip_name = subprocess.run(["gzip", "-lN", pack], check=True, capture_output=True, text=True).stdout
        self.assertIn("CompressFiles_20261213060509.tar", gzip_name)

    def test_failed_delivery_keeps_the_pack_beside_the_log(self):
        output = self.deliver(self.upload_options("127.0.0.1/in", UploadPort=str(free_port()),
                                                  SendFlags="0x0100", BehaviourFlags="0x40"),
                              expect_delivered=False)
        self.assertEqual(os.listdir(self.probe.logs), ["CompressFiles_20261213060509.tgz"], output)

    def test_the_screenshot_is_a_png_imagemagick_reads(self):
        server = self.peer(HttpPeer())
        output = self.deliver(self.upload_options("127.0.0.1/in", UploadPort=str(server.port), SendFlags="0x0010"),
                              "--screenshot")
        left, top, right, bottom = (int(n) for n in output.split("focus frame ")[1].split()[:4])
        name, data = server.server.uploads[0]["files"]["cl_upload_file_2"]
        self.assertEqual(name, "Screenshot.png")
        picture = os.path.join(self.folder, name)
        with open(picture, "wb") as out:
            out.write(data)
        described = subprocess.run(["identify", "-format", "%m %w %h", picture], check=True,
                                   capture_output=True, text=True).stdout
        self.assertEqual(described.split()[0], "PNG")
        self.assertGreater(int(described.split()[1]), right, "the whole monitor")
        # The red frame, two pixels wide, around the window that had the focus.
        for x, y in ((left, top), (left + 1, top + 1), (right - 1, bottom - 1), ((left + right) // 2, top)):
            pixel = subprocess.run(["convert", picture, "-format", "%%[fx:int(255*p{%d,%d}.r)] "
                                    "%%[fx:int(255*p{%d,%d}.g)] %%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y),
                                    "info:"], check=True, capture_output=True, text=True).stdout
            self.assertEqual(pixel, "255 0 0", (x, y))
        keep = os.environ.get("HV_KEEP_SCREENSHOT")
        if keep:
            shutil.copy(picture, keep)


class HttpsDelivery(DeliveryTest):
    def test_certificates_are_checked_and_a_trusted_authority_passes(self):
        trusted = make_authority(self.folder, "trusted")
        stranger = make_authority(self.folder, "stranger")
        good = self.peer(HttpPeer(make_server_certificate(self.folder, "good", trusted)))
        unknown = self.peer(HttpPeer(make_server_certificate(self.folder, "unknown", stranger)))
        # The test authority is trusted by this Wine prefix only.
        wine(PROBE, "--trust-authority", windows_path(trusted[1]))
        options = {"WebMode": "2", "UploadUrl": "https://localhost/secure"}
        output = self.deliver(dict(options, UploadPort=str(unknown.port)), expect_delivered=False)
        # Wine's library names the unknown authority (12045) or the
        # revocation it cannot check for it (12057).
        self.assertRegex(output, r"warning ceWebHTTPSError \(box\): HTTPS error code: 120(45|57)\b")
        self.assertEqual(unknown.server.uploads, [])
        self.deliver(dict(options, UploadPort=str(good.port)))
        self.assertEqual(good.server.uploads[0]["files"]["cl_upload_file_1"], ("install.clf", LOG_COPY))


class FtpDelivery(DeliveryTest):
    def start_ftp(self):
        home = os.path.join(self.folder, "ftp")
        os.makedirs(os.path.join(home, "incoming"))
        authorizer = DummyAuthorizer()
        authorizer.add_user("clinic", UPLOAD_PASSWORD, home, perm="elradfmw")
        handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "passive_ports": None})
        server = FTPServer(("127.0.0.1", 0), handler)
        thread = threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.1}, daemon=True)
        thread.start()
        self.stops.append(lambda: (server.close_all(), thread.join(timeout=10)))
        return home, server.address[1]

    def test_each_attachment_is_stored_under_the_path(self):
        home, port = self.start_ftp()
        self.deliver({"WebMode": "3", "UploadUrl": "ftp://127.0.0.1/incoming", "UploadPort": str(port),
                      "UploadUser": "clinic", "UploadPassword": UPLOAD_PASSWORD})
        stored = os.path.join(home, "incoming")
        self.assertEqual(sorted(os.listdir(stored)), ["extra.bin", "install.clf"])
        with open(os.path.join(stored, "extra.bin"), "rb") as f:
            self.assertEqual(f.read(), EXTRA_BYTES)
        with open(os.path.join(stored, "install.clf"), "rb") as f:
            self.assertEqual(f.read(), LOG_COPY)

    def test_a_wrong_password_fails_without_showing_it(self):
        _, port = self.start_ftp()
        output = self.deliver({"WebMode": "3", "UploadUrl": "127.0.0.1/incoming/", "UploadPort": str(port),
                               "UploadUser": "clinic", "UploadPassword": SMTP_PASSWORD},
                              expect_delivered=False)
        self.assertIn("warning ceWebFTPError (box): FTP error code: 120", output)


class MailClientDelivery(DeliveryTest):
    def setUp(self):
        super().setUp()
        wine("reg", "add", "HKLM\\Software\\Clients\\Mail", "/ve", "/d", "HelvinTest", "/f")
        wine("reg", "add", "HKLM\\Software\\Clients\\Mail\\HelvinTest", "/v", "DLLPath", "/d",
             windows_path(FAKE_MAPI), "/f")
        self.stops.append(lambda: wine("reg", "delete", "HKLM\\Software\\Clients\\Mail\\HelvinTest", "/f"))
        self.stops.append(lambda: wine("reg", "delete", "HKLM\\Software\\Clients\\Mail", "/ve", "/f"))
        self.record = os.path.join(self.folder, "mapi.txt")
        self.options = {"MailMode": "1", "MailRecipients": "support@quorvane.test, dev@quorvane.test",
                        "MailSubject": '"Erreur\\r\\n\\tgrave"', "MailBody": "Bonjour & merci"}

    def test_the_default_clients_library_receives_the_whole_message(self):
        self.deliver(self.options, env={"HV_FAKE_MAPI_RECORD": windows_path(self.record)})
        with open(self.record, encoding="cp1252") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[:4], ["logon-ui: yes", "dialog: no", "subject: Erreur grave",
                                     "body: " + b"Bonjour & merci".hex()])
        self.assertEqual(lines[4:6], ["to: 1 SMTP:support@quorvane.test", "to: 1 SMTP:dev@quorvane.test"])
        self.assertEqual(lines[6:], ["file: extra.bin " + EXTRA_BYTES.hex(), "file: install.clf " + LOG_COPY.hex()])

    def test_without_a_working_client_the_mailto_handler_gets_the_encoded_link(self):
        caught = os.path.join(self.folder, "mailto.txt")
        command = '"%s" "%s" "%%1"' % (windows_path(CATCHER), windows_path(caught))
        wine("reg", "add", "HKCR\\mailto\\shell\\open\\command", "/ve", "/d", command, "/f")
        self.stops.append(lambda: wine("reg", "delete", "HKCR\\mailto\\shell\\open\\command", "/ve", "/f"))
        output = self.deliver(self.options, env={"HV_FAKE_MAPI_RECORD": windows_path(self.record),
                                                 "HV_FAKE_MAPI_REFUSE": "1"})
        self.assertIn("warning ceEmailMAPIError: Cannot LogOn into the MAPI service.", output)
        with open(caught, "rb") as f:
            url = f.read().decode("cp1252")
        self.assertEqual(url, "mailto:support@quorvane.test,%20dev@quorvane.test"
                              "?Subject=Erreur%0D%0A%09grave"
                              "&Body=Bonjour%20%26%20merci%0D%0A%0D%0A%0D%0ARapport%20d%27erreur%3A%20\u00e9\u00e8\u00e0"
                              "%0D%0ALine%20two%2E%0D%0A")

    def test_no_client_and_no_handler_fail(self):
        # No handler: whatever an earlier run left is removed.
        wine("reg", "delete", "HKCR\\mailto\\shell\\open\\command", "/ve", "/f", check=False)
        output = self.deliver(self.options, env={"HV_FAKE_MAPI_REFUSE": "1"}, expect_delivered=False)
        self.assertIn("warning ceEmailShellError: ", output)


class ReportFlowDelivery(DeliveryTest):
    """A failure in a real program, from the exception to the upload."""

    def fail_and_deliver(self, mode):
        server = self.peer(HttpPeer())
        server.server.windows_while_receiving = True
        program = os.path.join(self.folder, "crash_subject.exe")
        shutil.copy(SUBJECT, program)
        result = subprocess.run(
            EMULATOR + [program, mode, str(server.port), windows_path(self.probe.temp)],
            cwd=self.folder, capture_output=True, timeout=240)
        output = result.stdout.decode("cp1252")
        self.assertEqual(result.returncode, 0, output + result.stderr.decode("cp1252", "replace"))
        self.assertIn("UPLOAD OVER", output)
        self.assertEqual(len(server.server.uploads), 1, output)
        self.assertEqual(self.probe.temporary_files(), [], "nothing stays in the temporary folder")
        with open(os.path.join(self.folder, "crash_subject.clf"), "rb") as log:
            stored = log.read()
        files = server.server.uploads[0]["files"]
        self.assertEqual(list(files), ["cl_upload_file_0", "cl_upload_file_1"])
        name, log_copy = files["cl_upload_file_0"]
        self.assertEqual(name, "crash_subject.clf")
        self.assertIn(b"Fichier de configuration absent", log_copy)
        self.assertTrue(stored.endswith(log_copy), "the report as the log stores it")
        name, picture = files["cl_upload_file_1"]
        self.assertEqual(name, "Screenshot.png")
        self.assertEqual(picture[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(server.server.uploads[0]["path"], "/crash/in")
        self.assertEqual(server.server.uploads[0]["headers"]["User-Agent"], "CrashLog")
        self.assertIn('"Send."', server.server.uploads[0]["windows"], "the progress window shows while sending")
        return output

    def test_the_report_thread_uploads_with_the_receivers_on_the_failing_thread(self):
        output = self.fail_and_deliver("deliver")
        self.assertIn("ACTION 6 main", output)
        self.assertIn("ACTION 7 main", output)
        self.assertLess(output.index("ACTION 7"), output.index("REPORTED"), "delivered before the program goes on")

    def test_in_the_background_the_program_goes_on_while_the_report_is_sent(self):
        output = self.fail_and_deliver("deliver-background")
        self.assertIn("ACTION 6 other", output)
        self.assertIn("ACTION 7 other", output)


if __name__ == "__main__":
    # HV_DELIVERY_TESTS may name the tests to run ("SmtpDelivery ...").
    result = unittest.main(argv=[sys.argv[0]] + os.environ.get("HV_DELIVERY_TESTS", "").split(), verbosity=2,
                           exit=False).result
    failed = len(result.failures) + len(result.errors)
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed else 0)
