#!/usr/bin/env python3
"""A misbehaving HTTP peer for the download client's tests.

Each request path plays one situation: exact request echo, interim responses
(100, 102, 103, 199), chunked bodies, bodies until close, closes in the
middle of every part of a response, error statuses with bodies, redirects,
over-long lines, keep-alive and the connection options in their every form (a
server that said close resets the connection the next request comes on),
short refusals on a connection left open, bodies beyond a digest list's
limit, cookies, a silent peer, floods, and hostile framings: lengths that lie
or cannot be held, chunked framing in disguise, chunk lines and chunk ends
that do not match, cookies made to inject headers or to flood the jar,
endless interim responses and error bodies. A request whose target is
absolute (as sent to a proxy) is played by the path of its URL, so the same
peer checks what the client sends to a proxy.

    scripted_peer.py PORT_FILE

Listens on 127.0.0.1 on a free port. It also holds a "black hole": a
listening socket whose accept queue is kept full, so that a connect to it
neither succeeds nor fails until the client gives up. PORT_FILE receives
both ports: "PEER_PORT BLACK_HOLE_PORT".
"""
import fcntl
import itertools
import os
import select
import socket
import socketserver
import struct
import sys
import termios
import threading
import time
from urllib.parse import unquote, urlsplit

CONNECTIONS = itertools.count(1)
SILENT_LIMIT_S = 30
# The installer's limit of a digest list.
LIST_CAP = 1024 * 1024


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


def chunked(status, data, extra=()):
    """One chunk of data and the last chunk."""
    return response(status, list(extra) + [("Transfer-Encoding", "chunked")],
                    b"%x\r\n" % len(data) + data + b"\r\n0\r\n\r\n")


# Refusals whose short body comes after the head, the connection then left
# open: nothing says where the body ends, or the framing promises more.
SHORT_REFUSALS = {
    "/404-short-kept-open": (response("404 Not Found", [("Content-Type", "text/plain")]), b"page absente"),
    "/404-length-kept-open": (response("404 Not Found", [("Content-Length", "100")]), b"page absente"),
    "/304-kept-open": (response("304 Not Modified"), b""),
}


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

    def send_apart(self, first, rest, close=False):
        """first, then rest only once the client's system has acknowledged
        first, so that rest arrives as data of its own."""
        self.request.sendall(first)
        self.wait_until_delivered()
        return self.send(rest, close)

    def wait_until_delivered(self, limit_s=SILENT_LIMIT_S):
        """Until nothing sent is left unacknowledged in the socket's queue."""
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            queued = fcntl.ioctl(self.request.fileno(), termios.TIOCOUTQ, struct.pack("i", 0))
            if struct.unpack("i", queued)[0] == 0:
                return
            time.sleep(0.001)
        raise TimeoutError("the client acknowledged nothing for %d s" % limit_s)

    def send_endlessly(self, head, piece, pause_s=0):
        """head, then piece again and again until the client goes away."""
        try:
            self.request.sendall(head)
            while True:
                self.request.sendall(piece)
                if pause_s:
                    time.sleep(pause_s)
        except OSError:
            return False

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
        if path == "/early-hints":
            return self.send(response("103 Early Hints", [("Link", "</style.css>; rel=preload")]) +
                             with_length("200 OK", b"after hints"))
        if path == "/processing":
            return self.send(response("102 Processing") + response("199 Other") +
                             with_length("200 OK", b"after interim"))
        if path == "/chunked":
            return self.send_apart(response("200 OK", [("Transfer-Encoding", "chunked")]) + b"a\r\n0123456789\r\n",
                                   b"9c40\r\n" + b"c" * 40000 + b"\r\n0\r\n\r\n")
        if path == "/chunk-extension":
            return self.send(response("200 OK", [("Transfer-Encoding", "chunked")]) +
                             b"5;name=value\r\nhello\r\n0\r\n\r\n")
        if path == "/bad-chunk":
            return self.send(response("200 OK", [("Transfer-Encoding", "chunked")]) + b"zz\r\nhello\r\n", True)
        if path == "/until-close":
            return self.send_apart(response("200 OK", [("Connection", "close")]), b"u" * (2 * 32768 + 10), True)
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
            return self.send_apart(with_length("200 OK", str(self.connection_id).encode()), b"", True)
        if path == "/conn-close":
            return self.send(with_length("200 OK", str(self.connection_id).encode(), [("Connection", "close")]), True)
        if path == "/set-cookies":
            return self.send(with_length("200 OK", b"", [("Set-Cookie", "withpath=1; Path=/"),
                                                         ("Set-Cookie", "nopath=2")]))
        hostile = self.play_hostile(path)
        if hostile is not None:
            return hostile
        if path == "/silent":
            self.request.settimeout(SILENT_LIMIT_S)
            try:
                self.request.recv(1)
            except OSError:
                pass
            return False
        return self.send(with_length("404 Not Found", b"unknown situation"))


    def play_hostile(self, path):
        """Framings and cookies of a hostile server; None for other paths."""
        if path == "/length-negative":
            return self.send(response("200 OK", [("Content-Length", "-5")]) + b"hello", True)
        if path == "/length-beyond-limit":
            return self.send(response("200 OK", [("Content-Length", "3000000000")]) + b"L" * 100, True)
        if path == "/length-conflicting":
            return self.send(response("200 OK", [("Content-Length", "5"), ("Content-Length", "100")]) +
                             b"hello" + b"x" * 95)
        if path == "/until-close-large":
            return self.send(response("200 OK", [("Connection", "close")]) + b"U" * (3 * 32768 + 5), True)
        if path == "/chunked-capitalised":
            head = response("200 OK", [("Transfer-Encoding", "Chunked")])
            return self.send(head + b"5\r\nhello\r\n0\r\n\r\n", True)
        if path == "/chunked-and-length":
            # The length covers the first chunk line only: a client that
            # believes it leaves the rest as the next response.
            return self.send(chunked("200 OK", b"0123456789", [("Content-Length", "3")]))
        if path == "/chunk-size-junk":
            return self.send(response("200 OK", [("Transfer-Encoding", "chunked")]) +
                             b"5 junk\r\nhello\r\n0\r\n\r\n")
        if path == "/chunk-overrun":
            return self.send(response("200 OK", [("Transfer-Encoding", "chunked")]) +
                             b"5\r\nhelloXX\r\n0\r\n\r\n")
        if path == "/set-hostile-cookies":
            # A lone CR is no line end for the client's reader: it stays in
            # the value and would start a header of its own when echoed.
            return self.send(with_length("200 OK", b"", [("Set-Cookie", "inj=1\rX-Injected: yes; Path=/"),
                                                         ("Set-Cookie", "ctl=a\x01b; Path=/"),
                                                         ("Set-Cookie", "nul\x00=1; Path=/"),
                                                         ("Set-Cookie", "ok=1; Path=/")]))
        if path == "/set-wide-cookie":
            return self.send(with_length("200 OK", b"", [("Set-Cookie", "wide=1; Path=/; Domain=.example")]))
        if path == "/set-many-cookies":
            return self.send(with_length("200 OK", b"", [("Set-Cookie", "c%d=%d; Path=/" % (i, i))
                                                         for i in range(60)]))
        if path.startswith("/options/"):
            return self.play_options(path)
        if path in SHORT_REFUSALS:
            # The connection stays open until the client leaves.
            head, body = SHORT_REFUSALS[path]
            self.send_apart(head, body)
            self.wait_for_next_request()
            return False
        if path == "/list-over-length":
            return self.send(with_length("200 OK", b"l" * (LIST_CAP + 1)))
        if path == "/list-endless-chunks":
            piece = b"l" * 65536
            return self.send_endlessly(response("200 OK", [("Transfer-Encoding", "chunked")]),
                                       b"%x\r\n" % len(piece) + piece + b"\r\n")
        if path == "/continue-flood":
            return self.send_endlessly(b"", response("100 Continue"))
        if path == "/404-large-body":
            return self.send(with_length("404 Not Found", b"e" * 1000000))
        if path == "/404-endless":
            return self.send_endlessly(response("404 Not Found"), b"e" * 65536)
        if path == "/pauses-in-body":
            # A known-length body in three parts; each later part is held
            # back until a request for "/release-pause" comes while it is
            # held (the test makes one from its window handling, so the body
            # only completes when the client serves the window while it waits).
            self.send(response("200 OK", [("Content-Length", "120000")]) + b"p" * 40000)
            for _ in range(2):
                if not self.server.held_part.hold(SILENT_LIMIT_S):
                    return False
                self.send(b"p" * 40000)
            return True
        if path == "/release-pause":
            released = self.server.held_part.release()
            return self.send(with_length("200 OK", b"released" if released else b"nothing held"))
        if path == "/404-trickle":
            head = response("404 Not Found", [("Content-Length", "100000")]) + b"t" * 70000
            return self.send_endlessly(head, b"t", 0.3)
        return None


    def play_options(self, path):
        """/options/VERSION/FATE/HEADERS: a response of that HTTP version with
        the header lines (percent-encoded, CR LF between them) and its
        connection's number as body. FATE "dying": the server ends the
        connection once the next request comes, with a reset, as a server
        does to a request sent on a connection it announced it would close;
        "kept": the connection serves on."""
        _, _, version, fate, headers = path.split("/", 4)
        head = "HTTP/%s 200 OK\r\n%s\r\n" % (version, unquote(headers))
        body = str(self.connection_id).encode()
        self.send(head.encode("latin-1") + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        if fate == "kept":
            return True
        self.wait_for_next_request()
        self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        return False

    def wait_for_next_request(self):
        """Until the client sends something or goes away."""
        self.request.settimeout(SILENT_LIMIT_S)
        try:
            self.request.recv(1, socket.MSG_PEEK)
        except OSError:
            pass


class HeldPart:
    """A part of a response held back until one release comes while it is
    held; a release with nothing held is refused, never saved for later."""

    def __init__(self):
        self.lock = threading.Lock()
        self.holding = False
        self.released = threading.Semaphore(0)

    def hold(self, limit_s):
        with self.lock:
            self.holding = True
        if self.released.acquire(timeout=limit_s):
            return True
        with self.lock:
            self.holding = False
        # A release may have come between the time-out and the lock.
        return self.released.acquire(blocking=False)

    def release(self):
        with self.lock:
            if not self.holding:
                return False
            self.holding = False
        self.released.release()
        return True


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.held_part = HeldPart()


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
    # Once one filler is connected the queue is full: later connects hang.
    select.select([], fillers, [], 10)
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
