#!/usr/bin/env python3
"""A stand-in for the exchange's archive on 127.0.0.1, for moxdb fetch's tests.

    python3 archive_server.py ROOT

Writes its port into ROOT/port, then serves until GET /quit, or for ten minutes at most, so
that a test that died leaves nothing up (Wine gives its tests no handle of a Linux program to
end). A request
for PATH?...&type=T&...&date=DD-MM-RRRR answers the file ROOT/PATH/T-DD-MM-RRRR.html with 200,
or 404 when there is none. Beside it, T-DD-MM-RRRR.status may hold a status and header lines
("503" then "Retry-After: 1"). Every request's path and query are appended to ROOT/requests.log.
Only the standard library, only the loopback address.
"""
import http.server
import os
import sys
import threading
import urllib.parse

ROOT = os.path.abspath(sys.argv[1])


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
        status, headers = 200, []
        if os.path.isfile(os.path.join(folder, name + ".status")):
            with open(os.path.join(folder, name + ".status")) as given:
                lines = given.read().splitlines()
            status = int(lines[0])
            headers = [line.split(": ", 1) for line in lines[1:] if line]
        with open(page, "rb") as served:
            body = served.read()
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for key, value in headers:
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)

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
