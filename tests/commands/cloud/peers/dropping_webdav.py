"""A WebDAV node over TLS that lists one cabinet and cuts every download
of it half way through its body. Counts the downloads in a file.

Arguments: port, PEM file with key and certificate, cabinet size, count file.
"""
import http.server
import ssl
import sys

PORT, PEM, SIZE, COUNT = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
NAME = "cab_1.cab"
STAMP = "Mon, 14 Dec 2026 05:00:00 GMT"


def entry(href, folder):
    kind = "<D:collection/>" if folder else ""
    size = "" if folder else "<D:getcontentlength>%d</D:getcontentlength>" % SIZE
    return ("<D:response><D:href>%s</D:href><D:propstat><D:prop><D:resourcetype>%s</D:resourcetype>%s"
            "<D:getlastmodified>%s</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
            "</D:propstat></D:response>" % (href, kind, size, STAMP))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_PROPFIND(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        path = self.path
        if path.endswith(NAME):
            body = entry(path, False)
        else:
            folder = path if path.endswith("/") else path + "/"
            body = entry(folder, True)
            if self.headers.get("Depth") == "1":
                body += entry(folder + NAME, False)
        data = ('<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">%s</D:multistatus>'
                % body).encode()
        self.send_response(207)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with open(COUNT, "a") as count:
            count.write("GET\n")
        first = 0
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes="):
            first = int(wanted[6:].split("-")[0])
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, SIZE - 1, SIZE))
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(SIZE - first))
        self.end_headers()
        # Half of what is left, then the connection goes: a resumed
        # download gets further each time but never to the end.
        self.wfile.write(b"x" * ((SIZE - first) // 2))
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(2)


server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(PEM)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
