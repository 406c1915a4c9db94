#!/usr/bin/env python3
"""A scripted WebDAV peer for the WebDAV catalog tests, standard library only.

    webdav_responder.py PORTFILE

Writes "webdav PORT" to PORTFILE once it listens on loopback. PROPFIND
answers by path with fixed multistatus bodies:
  /evil/     a listing whose entries try to leave the folder ("..", "%2F")
  /lp1/      a listing in another server's dialect (ns0:/lp1: prefixes,
             absolute hrefs, self-closing resourcetype)
  /garbage/  207 with a body that is no XML
GET of /evil/ok.txt and /lp1/<name> answers "ok"; GET of /flood/small.cab
answers any range with 206 and a 1 MiB body. Runs until killed.
"""
import http.server
import sys

DATE = "<lp1:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</lp1:getlastmodified>"


def entry(href, props):
    return (f"<ns0:response><ns0:href>{href}</ns0:href><ns0:propstat><ns0:prop>{props}"
            "</ns0:prop><ns0:status>HTTP/1.1 200 OK</ns0:status></ns0:propstat></ns0:response>")


def listing(base, entries):
    folder = entry(base, DATE + "<lp1:resourcetype><ns0:collection/></lp1:resourcetype>")
    return ('<?xml version="1.0" encoding="utf-8"?><ns0:multistatus xmlns:ns0="DAV:" xmlns:lp1="DAV:">'
            + folder + "".join(entries) + "</ns0:multistatus>")


def file_entry(href, size):
    return entry(href, DATE + f"<lp1:getcontentlength>{size}</lp1:getcontentlength><lp1:resourcetype/>")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/xml"):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_PROPFIND(self):
        port = self.server.server_address[1]
        if self.path.startswith("/evil/"):
            self.reply(207, listing("/evil/", [file_entry("/evil/ok.txt", 2),
                                               file_entry("/evil/..%2F..%2Fescape.txt", 2)]))
        elif self.path.startswith("/lp1/"):
            self.reply(207, listing(f"http://127.0.0.1:{port}/lp1/",
                                    [file_entry(f"http://127.0.0.1:{port}/lp1/a%20b.txt", 2),
                                     file_entry(f"http://127.0.0.1:{port}/lp1/c+d.txt", 2)]))
        elif self.path.startswith("/garbage/"):
            self.reply(207, "Service restarting, try later", "text/plain")
        else:
            self.reply(404, "")

    def do_GET(self):
        if self.path.startswith("/flood/small.cab"):
            # Claims the asked range, then sends far more than it.
            data = b"f" * 1048576
            self.send_response(206)
            self.send_header("Content-Range", "bytes 0-1/2")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif self.path.startswith("/evil/ok.txt") or self.path.startswith("/lp1/"):
            self.reply(200, "ok", "application/octet-stream")
        else:
            self.reply(404, "")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(sys.argv[1] + ".tmp", "w") as out:
        out.write(f"webdav {server.server_address[1]}\n")
    import os
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
