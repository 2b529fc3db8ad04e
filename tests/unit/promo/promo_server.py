#!/usr/bin/env python3
"""Loopback HTTP server for the promotion tests. Binds 127.0.0.1 on a port the system picks, prints it
on the first line, and stops when its standard input closes or after two minutes.
  /xml/NAME        tests/data/promo/NAME.xml with {base} replaced by this server's address
  /icon.png        a small PNG;  /bad.png  bytes that are not a picture
  /held.png?k=K    a small PNG, sent only once /release?k=K has been asked for
  /geo/NAME/maps/api/geocode/xml   tests/data/promo/geo_NAME.xml;  .../xee/subscribe.php  "subscribed"
  anything else    404; every request's path and query is kept and /seen answers them, one a line"""
import http.server
import os
import struct
import sys
import threading
import urllib.parse
import zlib

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "promo")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, pixel):
    rows = b"".join(b"\x00" + bytes(pixel) * width for _ in range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


ICON = png(4, 3, (200, 40, 40, 255))
gates = {}
gates_lock = threading.Lock()
seen = []


def gate(key):
    with gates_lock:
        return gates.setdefault(key, threading.Event())


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        key = query.get("k", [""])[0]
        if url.path == "/seen":
            self.send(200, "\n".join(seen).encode())
            return
        seen.append(self.path)
        if url.path.startswith("/xml/"):
            name = os.path.basename(url.path[5:])
            try:
                with open(os.path.join(DATA, name + ".xml"), "rb") as f:
                    body = f.read()
            except OSError:
                self.send(404, b"no such fixture")
                return
            base = "http://127.0.0.1:%d" % self.server.server_address[1]
            self.send(200, body.replace(b"{base}", base.encode()), "text/xml")
        elif url.path.startswith("/geo/") and url.path.endswith("/maps/api/geocode/xml"):
            name = os.path.basename(url.path[5:].split("/")[0])
            try:
                with open(os.path.join(DATA, "geo_" + name + ".xml"), "rb") as f:
                    self.send(200, f.read(), "text/xml")
            except OSError:
                self.send(404, b"no such fixture")
        elif url.path.endswith("/xee/subscribe.php"):
            self.send(200, b"subscribed")
        elif url.path == "/icon.png":
            self.send(200, ICON, "image/png")
        elif url.path == "/bad.png":
            self.send(200, b"<html>not a picture</html>", "image/png")
        elif url.path == "/held.png":
            gate(key).wait(60)
            self.send(200, ICON, "image/png")
        elif url.path == "/release":
            gate(key).set()
            self.send(200, b"released")
        else:
            self.send(404, b"unknown")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = threading.Timer(120, lambda: None)
    deadline.start()
    watcher = threading.Thread(target=sys.stdin.read, daemon=True)
    watcher.start()
    while watcher.is_alive() and deadline.is_alive():
        watcher.join(0.2)
    deadline.cancel()
    server.shutdown()


if __name__ == "__main__":
    main()
