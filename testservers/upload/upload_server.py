#!/usr/bin/python3
"""The upload server of the crash reports in the end-to-end tests: HTTPS on
a loopback address, receiving each report as the crash reporter uploads it
(a multipart/form-data POST) and keeping it in a folder of its own.

    upload_server.py ADDRESS PORT FOLDER

It makes a test authority (FOLDER/authority.pem, which the test trusts in
its own Wine prefix) and a certificate for ADDRESS, then serves until it is
ended. Upload N lands in FOLDER/uploads/N/, which appears whole: request.txt
holds the request's path, then one "FIELD FILENAME" line per file, and each
file is there under its sent name. Every upload is answered 200.
"""
import email
import email.policy
import http.server
import os
import socketserver
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_authority import make_authority, make_server_certificate  # noqa: E402


def parse_multipart(content_type, body):
    """The fields ({name: bytes}) and files ({name: (filename, bytes)}) of a
    multipart/form-data body, read by the standard library's MIME parser."""
    whole = b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body
    message = email.message_from_bytes(whole, policy=email.policy.compat32)
    fields, files = {}, {}
    for part in message.get_payload():
        name = part.get_param("name", header="content-disposition")
        filename = part.get_param("filename", header="content-disposition")
        data = part.get_payload(decode=True)
        if filename is None:
            fields[name] = data
        else:
            files[name] = (filename, data)
    return fields, files


class KeepingHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        _, files = parse_multipart(self.headers["Content-Type"], body)
        self.server.keep(self.path, files)
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def log_message(self, *args):
        pass


class KeepingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, address, folder):
        super().__init__(address, KeepingHandler)
        self.uploads = os.path.join(folder, "uploads")
        os.makedirs(self.uploads, exist_ok=True)
        self.lock = threading.Lock()

    def keep(self, path, files):
        with self.lock:
            number = len([name for name in os.listdir(self.uploads) if not name.startswith(".")]) + 1
            partial = os.path.join(self.uploads, ".%d" % number)
            os.makedirs(partial)
            lines = [path] + ["%s %s" % (field, filename) for field, (filename, _) in sorted(files.items())]
            for filename, data in files.values():
                with open(os.path.join(partial, os.path.basename(filename)), "wb") as out:
                    out.write(data)
            with open(os.path.join(partial, "request.txt"), "w", newline="\r\n") as out:
                out.write("\n".join(lines) + "\n")
            os.rename(partial, os.path.join(self.uploads, str(number)))


def main():
    address, port, folder = sys.argv[1], int(sys.argv[2]), os.path.abspath(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    authority = make_authority(folder, "authority")
    context = make_server_certificate(folder, "server", authority, ("IP:" + address, "DNS:" + address))
    server = KeepingServer((address, port), folder)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
