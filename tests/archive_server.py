#!/usr/bin/env python3
"""A stand-in for the exchange's archive on 127.0.0.1, for moxdb fetch's tests.

    python3 archive_server.py ROOT

Writes its port into ROOT/port, then serves until GET /quit, or for ten minutes at most, so
that a test that died leaves nothing up (Wine gives its tests no handle of a Linux program to
end). A request
for PATH?...&type=T&...&date=DD-MM-RRRR answers the file ROOT/PATH/T-DD-MM-RRRR.html with 200,
or 404 when there is none. Beside it, T-DD-MM-RRRR.status may hold the answers to the file's
requests in turn, one a line, its last line answering every later request:
    STATUS [Header: value]    that status (and header) with the page
    reset                     the connection reset before any answer
    loop                      a redirect to the same address
    oversize                  the page and filler past 16 MiB, without a length
    slow SECONDS              the page, that late
Every request's path and query are appended to ROOT/requests.log.
Only the standard library, only the loopback address.
"""
import http.server
import os
import socket
import struct
import sys
import threading
import time
import urllib.parse

ROOT = os.path.abspath(sys.argv[1])
OVERSIZE = (16 << 20) + (1 << 20)
asked = {}  # page -> how many requests it had
asked_lock = threading.Lock()


class Archive(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/quit":
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
            threading.Thread(target=server.shutdown).start()
            return
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        folder = os.path.normpath(os.path.join(ROOT, url.path.lstrip("/")))
        name = "%s-%s" % (query.get("type", ["?"])[0], query.get("date", ["?"])[0])
        page = os.path.join(folder, name + ".html")
        if not folder.startswith(ROOT) or not os.path.isfile(page):
            self.send_error(404)
            return
        with asked_lock:
            asked[page] = asked.get(page, 0) + 1
            count = asked[page]
        answer = "200"
        if os.path.isfile(os.path.join(folder, name + ".status")):
            with open(os.path.join(folder, name + ".status")) as given:
                lines = [line for line in given.read().splitlines() if line]
            answer = lines[min(count, len(lines)) - 1]
        word, _, rest = answer.partition(" ")
        with open(page, "rb") as served:
            body = served.read()
        status, headers = 200, []
        if word == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        if word == "loop":
            status, headers, body = 302, [("Location", self.path)], b""
        elif word == "oversize":
            body += b"<!-- " + b"x" * OVERSIZE + b" -->\n"
        elif word == "slow":
            time.sleep(float(rest))
        else:
            status = int(word)
            if rest:
                headers = [rest.split(": ", 1)]
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            if word != "oversize":  # that one ends at the close, read until the cap
                self.send_header("Content-Length", str(len(body)))
            for key, value in headers:
                self.send_header(key, value)
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass  # a client that gave up on a late or oversize answer

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Archive)
with open(os.path.join(ROOT, "port.part"), "w") as port:
    port.write(str(server.server_address[1]))
os.replace(os.path.join(ROOT, "port.part"), os.path.join(ROOT, "port"))
limit = threading.Timer(600, server.shutdown)
limit.daemon = True
limit.start()
server.serve_forever()
