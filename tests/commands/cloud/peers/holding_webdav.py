"""A read-only WebDAV node over TLS that serves a folder and holds the
download of one file half way: it sends the headers and half the body,
then writes a marker file and keeps the connection open until the client
goes away. A test that sees the marker knows the transfer cannot end
before it acts (kills or stops the client).

Arguments: port, PEM file with key and certificate, served folder, name
of the held file, marker file.
"""
import email.utils
import html
import http.server
import os
import socket
import ssl
import sys
import urllib.parse

PORT, PEM, HELD, MARKER = int(sys.argv[1]), sys.argv[2], sys.argv[4], sys.argv[5]
ROOT = os.path.realpath(sys.argv[3])
# A held connection ends when the client goes; this only bounds a peer left behind.
HOLD_LIMIT_SECONDS = 600


def local_path(url_path):
    relative = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path).lstrip("/")
    full = os.path.realpath(os.path.join(ROOT, relative))
    return full if full == ROOT or full.startswith(ROOT + os.sep) else None


def entry(href, path):
    status = os.stat(path)
    stamp = email.utils.formatdate(status.st_mtime, usegmt=True)
    if os.path.isdir(path):
        kind, size = "<D:collection/>", ""
    else:
        kind, size = "", "<D:getcontentlength>%d</D:getcontentlength>" % status.st_size
    return ("<D:response><D:href>%s</D:href><D:propstat><D:prop><D:resourcetype>%s</D:resourcetype>%s"
            "<D:getlastmodified>%s</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
            "</D:propstat></D:response>" % (html.escape(urllib.parse.quote(href)), kind, size, stamp))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_PROPFIND(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        path = local_path(self.path)
        if path is None or not os.path.exists(path):
            self.answer(404)
            return
        href = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if not os.path.isdir(path):
            body = entry(href, path)
        else:
            folder = href if href.endswith("/") else href + "/"
            body = entry(folder, path)
            if self.headers.get("Depth") == "1":
                for name in sorted(os.listdir(path)):
                    body += entry(folder + name, os.path.join(path, name))
        data = ('<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">%s</D:multistatus>'
                % body).encode()
        self.answer(207, data, "application/xml")

    def send_file(self, with_body):
        path = local_path(self.path)
        if path is None or not os.path.isfile(path):
            self.answer(404)
            return
        with open(path, "rb") as source:
            content = source.read()
        first = 0
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes="):
            first = min(int(wanted[6:].split("-")[0] or 0), len(content))
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, len(content) - 1, len(content)))
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(len(content) - first))
        self.send_header("Last-Modified", email.utils.formatdate(os.stat(path).st_mtime, usegmt=True))
        self.end_headers()
        if not with_body:
            return
        if os.path.basename(path) != HELD:
            self.wfile.write(content[first:])
            return
        self.wfile.write(content[first:first + (len(content) - first) // 2])
        self.wfile.flush()
        with open(MARKER + ".part", "w") as marker:
            marker.write(self.path + "\n")
        os.rename(MARKER + ".part", MARKER)
        # Held: nothing more is sent until the client closes the connection.
        self.connection.settimeout(HOLD_LIMIT_SECONDS)
        try:
            while self.connection.recv(4096):
                pass
        except (OSError, socket.timeout, ssl.SSLError):
            pass
        self.close_connection = True

    def do_GET(self):
        self.send_file(True)

    def do_HEAD(self):
        self.send_file(False)


server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(PEM)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
