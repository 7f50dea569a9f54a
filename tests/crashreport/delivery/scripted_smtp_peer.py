#!/usr/bin/python3
"""An SMTP server that behaves as one test needs, for one connection.

    scripted_smtp_peer.py MODE [OUTPUT]

It listens on a free loopback port, prints the port on its first line of
output and serves one client:

  accept        the whole conversation; the message, its transparency dots
                taken off, goes to OUTPUT before the last reply. Like some
                servers, it takes a lone CR or LF for a line break too, so a
                line that starts with a dot after either ends the data
                unless it was doubled.
  silent        accepts the connection and never says a word.
  stop-reading  answers up to DATA, then reads no more, with a small receive
                buffer, so the client's sends stall.
  full-backlog  never accepts, and its one place in the queue of pending
                connections is taken: the client's connection is never
                completed.

It runs until the test stops it (or, in accept mode, until the message is
in).
"""
import re
import signal
import socket
import sys

MODE = sys.argv[1]
OUTPUT = sys.argv[2] if len(sys.argv) > 2 else None


def lines(connection):
    """The client's lines, split at CR LF, lone CR or lone LF."""
    pending = b""
    while True:
        match = re.search(rb"\r\n|\r(?=[^\n])|\n", pending)
        if match:
            yield pending[:match.start()]
            pending = pending[match.end():]
            continue
        data = connection.recv(65536)
        if not data:
            return
        pending += data


def converse(connection):
    connection.sendall(b"220 scripted peer ready\r\n")
    incoming = lines(connection)
    for command in incoming:
        verb = command.split(b" ")[0].upper()
        if verb != b"DATA":
            connection.sendall(b"250 ok\r\n")
            continue
        connection.sendall(b"354 go ahead\r\n")
        if MODE == "stop-reading":
            signal.pause()
        message = []
        for line in incoming:
            if line == b".":
                break
            message.append(line[1:] if line.startswith(b".") else line)
        with open(OUTPUT, "wb") as out:
            out.write(b"".join(line + b"\r\n" for line in message))
        connection.sendall(b"250 queued\r\n")
        return


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if MODE == "stop-reading":
        # Inherited by the accepted connection: its window stays small.
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    if MODE == "full-backlog":
        listener.listen(0)
        # Linux keeps one connection waiting with a backlog of 0; it drops
        # the next ones' handshakes.
        queued = socket.create_connection(listener.getsockname())
        print(listener.getsockname()[1], flush=True)
        signal.pause()
        queued.close()
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    connection, _ = listener.accept()
    if MODE == "silent":
        signal.pause()
    converse(connection)
    connection.close()


main()
