#!/usr/bin/env python3
"""The HTTP tests' own server, on 127.0.0.1 only: good answers and every bad one a client meets.

    http_test_server.py PORT [CERT KEY]    (https with CERT and KEY when given)

It serves until GET /quit, or for ten minutes at most, so that a test that died leaves nothing up.
"""
import email.utils
import socket
import ssl
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BIG_TOTAL = 64 << 20  # four times the client's cap
hits = {}
hits_lock = threading.Lock()
big_done = threading.Event()
big_sent = [0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # one request a connection; a body without a length ends at close

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.answer(302, b"", [("Location", location)])

    def do_GET(self):
        path = self.path
        with hits_lock:
            hits[path] = hits.get(path, 0) + 1
            count = hits[path]
        parts = path.strip("/").split("/")
        head = parts[0]
        if head == "ok":
            self.answer(200, b"hello\n")
        elif head == "agent":
            self.answer(200, self.headers.get("User-Agent", "").encode())
        elif head == "hits":  # /hits/PATH...: how many GETs PATH had
            target = "/" + "/".join(parts[1:])
            with hits_lock:
                self.answer(200, str(hits.get(target, 0)).encode())
        elif head == "status":  # /status/CODE
            self.answer(int(parts[1]), b"no such thing\n")
        elif head == "retry-after":  # /retry-after/SECONDS[/KEY]
            self.answer(429, b"slow down\n", [("Retry-After", parts[1])])
        elif head == "retry-after-date":  # /retry-after-date/SECONDS: as an HTTP date
            when = email.utils.formatdate(time.time() + int(parts[1]), usegmt=True)
            self.answer(503, b"down for a while\n", [("Retry-After", when)])
        elif head == "flaky":  # /flaky/CODE/N/KEY: CODE for the first N GETs, then 200
            code, failures = int(parts[1]), int(parts[2])
            if count <= failures:
                headers = [("Retry-After", "3")] if code == 429 else []
                self.answer(code, b"busy\n", headers)
            else:
                self.answer(200, b"at last\n")
        elif head == "redirect":  # /redirect/N: N redirects, then /ok
            left = int(parts[1])
            self.redirect("/redirect/%d" % (left - 1) if left > 1 else "/ok")
        elif head == "loop":
            self.redirect("/loop")
        elif head == "to":  # /to/ENCODED-URL with '!' for '/'
            self.redirect("/".join(parts[1:]).replace("!", "/"))
        elif head == "slow":  # /slow/SECONDS before the answer starts
            time.sleep(float(parts[1]))
            self.answer(200, b"late\n")
        elif head == "big":  # BIG_TOTAL bytes without a length, counting what went out
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            chunk = b"x" * 65536
            big_sent[0] = 0
            try:
                while big_sent[0] < BIG_TOTAL:
                    self.wfile.write(chunk)
                    big_sent[0] += len(chunk)
                self.wfile.flush()
            except OSError:
                pass
            big_done.set()
        elif head == "big-declared":  # a length past the cap, and nothing sent
            self.send_response(200)
            self.send_header("Content-Length", str(BIG_TOTAL))
            self.end_headers()
        elif head == "sent":  # what the last /big could write before the client left
            big_done.wait(60)
            self.answer(200, str(big_sent[0]).encode())
        elif head == "reset":  # the connection reset before any answer
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
        elif head == "quit":
            self.answer(200, b"bye\n")
            threading.Thread(target=self.server.shutdown).start()
        else:
            self.answer(404, b"unknown\n")


def main():
    port = int(sys.argv[1])
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    guard = threading.Timer(600, server.shutdown)
    guard.daemon = True
    guard.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
