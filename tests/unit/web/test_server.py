#!/usr/bin/env python3
"""Loopback HTTP server for the web tests. Binds 127.0.0.1 on a port the system picks, prints it on
the first line, and stops when its standard input closes or after a minute, whichever comes first."""
import http.server
import struct
import sys
import threading
import time
import urllib.parse
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, pixel, rows_of=None):
    """rows_of: the size the pixel rows are made for (a header may claim more than the body holds)."""
    body_w, body_h = rows_of or (width, height)
    rows = b"".join(b"\x00" + bytes(pixel) * body_w for _ in range(body_h))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


SMALL_PNG = png(3, 2, (10, 20, 30, 255))
# A real header (checksum included) claiming 5000 x 5000 pixels; the body is never meant to be decoded.
HUGE_PNG = png(5000, 5000, (0, 0, 0, 255), rows_of=(1, 1))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="text/plain", length=True):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        n = int(query.get("n", ["0"])[0])
        if url.path == "/ok":
            self.send(200, b"hello from loopback")
        elif url.path == "/missing":
            self.send(404, b"nothing here")
        elif url.path == "/echo":
            self.send(200, url.query.encode())
        elif url.path == "/slow":
            time.sleep(10)
            self.send(200, b"too late")
        elif url.path == "/bytes":  # exactly n bytes, with a length header
            self.send(200, b"x" * n)
        elif url.path == "/stream":  # n bytes with no length header: the size shows only while reading
            self.send(200, b"y" * n, length=False)
            self.close_connection = True
        elif url.path == "/small.png":
            self.send(200, SMALL_PNG, "image/png")
        elif url.path == "/huge.png":
            self.send(200, HUGE_PNG, "image/png")
        elif url.path == "/broken.png":
            self.send(200, SMALL_PNG[:40] + b"\x00" * 40, "image/png")
        elif url.path == "/page.png":
            self.send(200, b"<html>not a picture</html>", "image/png")
        elif url.path == "/to-local":  # a redirect to this machine under another name (a new connection)
            self.send_response(302)
            self.send_header("Location", "http://localhost:%d/ok" % self.server.server_address[1])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path == "/to-file":
            self.send_response(302)
            self.send_header("Location", "file:///etc/hostname")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send(404, b"unknown")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = threading.Timer(60, lambda: None)
    deadline.start()

    def watch_stdin():
        sys.stdin.read()

    watcher = threading.Thread(target=watch_stdin, daemon=True)
    watcher.start()
    while watcher.is_alive() and deadline.is_alive():
        watcher.join(0.2)
    deadline.cancel()
    server.shutdown()


if __name__ == "__main__":
    main()
