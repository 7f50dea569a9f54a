#!/usr/bin/env python3
"""A misbehaving HTTP peer for the download client's tests.

Each request path plays one situation: exact request echo, interim 100,
chunked bodies, bodies until close, closes in the middle of every part of a
response, error statuses with bodies, redirects, over-long lines, keep-alive
and Connection: close, cookies, a silent peer, floods. A request whose target
is absolute (as sent to a proxy) is played by the path of its URL, so the
same peer checks what the client sends to a proxy.

    scripted_peer.py PORT_FILE

Listens on 127.0.0.1 on a free port. It also holds a "black hole": a
listening socket whose accept queue is kept full, so that a connect to it
neither succeeds nor fails until the client gives up. PORT_FILE receives
both ports: "PEER_PORT BLACK_HOLE_PORT".
"""
import itertools
import os
import socket
import socketserver
import sys
import threading
import time
from urllib.parse import urlsplit

CONNECTIONS = itertools.count(1)
SILENT_LIMIT_S = 30


def response(status, headers=(), body=b""):
    head = "HTTP/1.1 %s\r\n" % status
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    return head.encode("latin-1") + b"\r\n" + body


def with_length(status, body, extra=()):
    return response(status, list(extra) + [("Content-Length", str(len(body)))], body)


def padded_line(prefix, total):
    """A line of exactly `total` bytes before its LF, its CR included."""
    return prefix + b"x" * (total - len(prefix) - 1) + b"\r\n"


class Peer(socketserver.BaseRequestHandler):
    def setup(self):
        self.connection_id = next(CONNECTIONS)
        self.pending = b""

    def read_request(self):
        while b"\r\n\r\n" not in self.pending:
            data = self.request.recv(65536)
            if not data:
                return None
            self.pending += data
        end = self.pending.index(b"\r\n\r\n") + 4
        raw, self.pending = self.pending[:end], self.pending[end:]
        return raw

    def send(self, data, close=False):
        self.request.sendall(data)
        if close:
            self.request.shutdown(socket.SHUT_WR)
        return not close

    def handle(self):
        while True:
            raw = self.read_request()
            if raw is None:
                return
            target = raw.split(b" ")[1].decode("latin-1")
            path = urlsplit(target).path if "://" in target else target
            if not self.play(path, raw):
                return

    def play(self, path, raw):
        """Sends the response of one situation; False when the connection ends."""
        if path.startswith("/echo"):
            return self.send(with_length("200 OK", raw))
        if path == "/continue":
            return self.send(response("100 Continue") + with_length("200 OK", b"after continue"))
        if path == "/chunked":
            self.send(response("200 OK", [("Transfer-Encoding", "chunked")]) + b"a\r\n0123456789\r\n")
            time.sleep(0.05)
            return self.send(b"9c40\r\n" + b"c" * 40000 + b"\r\n0\r\n\r\n")
        if path == "/chunk-extension":
            return self.send(response("200 OK", [("Transfer-Encoding", "chunked")]) +
                             b"5;name=value\r\nhello\r\n0\r\n\r\n")
        if path == "/bad-chunk":
            return self.send(response("200 OK", [("Transfer-Encoding", "chunked")]) + b"zz\r\nhello\r\n", True)
        if path == "/until-close":
            head = response("200 OK", [("Connection", "close")])
            self.send(head)
            time.sleep(0.05)
            return self.send(b"u" * (2 * 32768 + 10), True)
        if path == "/close-in-status":
            return self.send(b"HTTP/1.1 20", True)
        if path == "/close-in-headers":
            return self.send(b"HTTP/1.1 200 OK\r\nContent-Le", True)
        if path == "/close-in-body":
            return self.send(response("200 OK", [("Content-Length", "1000")]) + b"b" * 500, True)
        if path == "/huge-length":
            return self.send(response("200 OK", [("Content-Length", "2000000000")]) + b"h" * 1000, True)
        if path == "/404":
            return self.send(with_length("404 Not Found", b"page absente"))
        if path == "/500":
            return self.send(response("500 Internal Server Error", [("Transfer-Encoding", "chunked")]) +
                             b"5\r\npanne\r\n0\r\n\r\n")
        if path == "/404-silent-body":
            return self.send(response("404 Not Found", [("Content-Length", "10")]))
        if path == "/302":
            return self.send(with_length("302 Found", b"", [("Location", "/elsewhere")]))
        if path == "/200-location":
            return self.send(with_length("200 OK", b"ok", [("Location", "/elsewhere")]))
        if path == "/204":
            return self.send(response("204 No Content"))
        if path == "/empty":
            return self.send(with_length("200 OK", b""))
        if path.startswith("/long-status/"):
            line = padded_line(b"HTTP/1.1 200 OK ", int(path.rsplit("/", 1)[1]))
            return self.send(line + b"Content-Length: 2\r\n\r\nok")
        if path.startswith("/long-header/"):
            line = padded_line(b"X-Long: ", int(path.rsplit("/", 1)[1]))
            return self.send(b"HTTP/1.1 200 OK\r\n" + line + b"Content-Length: 2\r\n\r\nok")
        if path == "/header-flood":
            return self.send(b"HTTP/1.1 200 OK\r\n" + b"X-Flood: 1\r\n" * 5000 + b"\r\n", True)
        if path == "/conn":
            return self.send(with_length("200 OK", str(self.connection_id).encode()))
        if path == "/conn-quiet-close":
            # Keep-alive by its headers, then closed by the server while idle.
            self.send(with_length("200 OK", str(self.connection_id).encode()))
            time.sleep(0.1)
            return self.send(b"", True)
        if path == "/conn-close":
            return self.send(with_length("200 OK", str(self.connection_id).encode(), [("Connection", "close")]), True)
        if path == "/set-cookies":
            return self.send(with_length("200 OK", b"", [("Set-Cookie", "withpath=1; Path=/"),
                                                         ("Set-Cookie", "nopath=2")]))
        if path == "/silent":
            self.request.settimeout(SILENT_LIMIT_S)
            try:
                self.request.recv(1)
            except OSError:
                pass
            return False
        return self.send(with_length("404 Not Found", b"unknown situation"))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def black_hole():
    """A listener never accepting, its queue filled by connects of its own."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    fillers = []
    for _ in range(4):
        filler = socket.socket()
        filler.setblocking(False)
        filler.connect_ex(listener.getsockname())
        fillers.append(filler)
    time.sleep(0.2)
    return listener, fillers


def main():
    server = Server(("127.0.0.1", 0), Peer)
    hole, fillers = black_hole()
    with open(sys.argv[1] + ".tmp", "w") as port_file:
        port_file.write("%d %d" % (server.server_address[1], hole.getsockname()[1]))
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    thread.join()


if __name__ == "__main__":
    main()
