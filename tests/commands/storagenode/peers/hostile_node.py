"""A storage node's WebDAV interface over plain http on loopback that
misbehaves in one of a few ways. Every folder it is asked for lists the
same entries; a file's href is the folder's path and its name.

    hostile_node.py MODE PORT STATE [COUNT]

MODE:
  hold      lists COUNT files f01.dat, f02.dat, ... of 100 bytes; serves the
            first two, then holds the answer for the third: it appends
            "holding f03.dat" to STATE and answers nothing until the client
            goes (at most 120 s).
  names     lists "good.dat" and files whose names hold control bytes,
            invalid UTF-8 or reordering marks, or are ".."; every GET
            answers "ok".
  oversize  lists 00001388_01.qfs with 100 bytes and answers its GET with a
            body of COUNT bytes; STATE gets the number of bytes sent.
  wide      lists "good.dat" and COUNT folders "cleaned_NNNNNNN" of some 10 kB
            each, written out as they are made.
  short     lists "good.dat", and "short.dat" and 00001388_01.qfs with 1006
            bytes each, and answers their GETs with 6 bytes.
  huge      lists "good.dat" and 00001388_01.qfs with 2^62 bytes and answers
            the cabinet's GET with COUNT bytes of filler; STATE gets the
            number of bytes sent.
  twice     lists "good.dat" and the damaged cabinet 00001388_01.qfs twice.
  flowing   as wide, the folders sent ten at a time every 0.1 s: some 1 MB a
            second, an honest listing that takes COUNT / 100 seconds.
  silent    answers no listing at all until the client goes (at most 120 s).
  trickling lists "good.dat", then folders "cleaned_NNNNNNN" of some 300 bytes,
            one every 0.15 s (some 2 kB a second), of a listing announced far
            longer, until the client goes (at most 120 s).
  reset, hangup, cut
            list COUNT files f01.dat, f02.dat, ... of 100 bytes and serve
            them, but lose the connection of the first folder listing the
            peer is asked for, once: reset drops it with a TCP reset,
            hangup closes it before the first byte of the answer, cut
            closes it half way through the listing's body. STATE gets
            "lost <MODE>" when it happened.

Every GET of a cabinet appends "GET name" to STATE (hold and oversize aside).
"""
import http.server
import select
import socket
import struct
import sys
import threading
import time
import urllib.parse

MODE, PORT, STATE = sys.argv[1], int(sys.argv[2]), sys.argv[3]
COUNT = int(sys.argv[4]) if len(sys.argv) > 4 else 0
STAMP = "Mon, 14 Dec 2026 05:00:00 GMT"
HOSTILE_NAMES = [b"esc\x1b[31mred.dat", b"lf\nx.dat", b"cr\rx.dat", b"tab\tx.dat", b"soh\x01x.dat",
                 b"del\x7fx.dat", b"lone\x80x.dat", b"overlong\xc0\xafx.dat", b"cut\xe6\x97.dat",
                 b"surrogate\xed\xa0\x80.dat", b"latin\xe9.dat", b"txt\xe2\x80\xaeexe.dat", b"csi\xc2\x9bx.dat",
                 b".."]


ONE_SHOT_LOSSES = ("reset", "hangup", "cut")
# Whether the one connection to lose was lost already.
LOSS = {"done": False, "lock": threading.Lock()}


def take_the_loss():
    with LOSS["lock"]:
        if MODE not in ONE_SHOT_LOSSES or LOSS["done"]:
            return False
        LOSS["done"] = True
    with open(STATE, "a") as state:
        state.write("lost %s\n" % MODE)
    return True


def listed_files():
    if MODE == "hold" or MODE in ONE_SHOT_LOSSES:
        return [(b"f%02d.dat" % i, 100) for i in range(1, COUNT + 1)]
    if MODE == "names":
        return [(b"good.dat", 2)] + [(name, 2) for name in HOSTILE_NAMES]
    if MODE == "oversize":
        return [(b"00001388_01.qfs", 100)]
    if MODE == "short":
        return [(b"good.dat", 2), (b"short.dat", 1006), (b"00001388_01.qfs", 1006)]
    if MODE == "huge":
        return [(b"good.dat", 2), (b"00001388_01.qfs", 1 << 62)]
    if MODE == "twice":
        return [(b"good.dat", 2), (b"00001388_01.qfs", 1100), (b"00001388_01.qfs", 1100)]
    return [(b"good.dat", 2)]


def entry(href, folder, size=0):
    kind = "<D:collection/>" if folder else ""
    length = "" if folder else "<D:getcontentlength>%d</D:getcontentlength>" % size
    return ("<D:response><D:href>%s</D:href><D:propstat><D:prop><D:resourcetype>%s</D:resourcetype>%s"
            "<D:getlastmodified>%s</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
            "</D:propstat></D:response>" % (href, kind, length, STAMP)).encode()


def quoted(folder, name):
    return urllib.parse.quote(folder.encode() + name, safe="/")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_PROPFIND(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        path = urllib.parse.unquote_to_bytes(self.path).decode("latin-1")
        files = listed_files()
        for name, size in files:
            if path.encode("latin-1").endswith(b"/" + name):
                return self.send_listing([entry(self.path, False, size)])
        folder = path if path.endswith("/") else path + "/"
        parts = [entry(quoted(folder, b""), True)]
        if self.headers.get("Depth") == "1":
            parts += [entry(quoted(folder, name), False, size) for name, size in files]
            if MODE in ("wide", "flowing"):
                return self.send_wide(parts, folder)
            if MODE == "silent":
                select.select([self.connection], [], [], 120)
                self.close_connection = True
                return
            if MODE == "trickling":
                return self.send_trickle(parts, folder)
            if take_the_loss():
                return self.lose_connection(parts)
        self.send_listing(parts)

    def lose_connection(self, parts):
        self.close_connection = True
        if MODE == "reset":
            # No lingering: the close sends a reset, not a FIN.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        elif MODE == "cut":
            data = b'<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">' + b"".join(parts)
            self.send_response(207)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(data) + len(b"</D:multistatus>")))
            self.end_headers()
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
        # hangup: nothing is written; the server closes the connection.

    def send_listing(self, parts):
        head = b'<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">'
        data = head + b"".join(parts) + b"</D:multistatus>"
        self.send_response(207)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def send_wide(self, parts, folder):
        head = b'<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">' + b"".join(parts)
        tail = b"</D:multistatus>"

        def wide_entry(i):
            # A long property the reader passes over makes each entry about 10 kB.
            return entry(quoted(folder, b"cleaned_%07d/" % i), True).replace(
                b"<D:prop>", b"<D:prop><D:displayname>" + b"p" * 10000 + b"</D:displayname>")

        self.send_response(207)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(head) + COUNT * len(wide_entry(0)) + len(tail)))
        self.end_headers()
        self.wfile.write(head)
        for i in range(COUNT):
            if MODE == "flowing" and i % 10 == 0:
                time.sleep(0.1)
            self.wfile.write(wide_entry(i))
        self.wfile.write(tail)

    def send_trickle(self, parts, folder):
        head = b'<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">' + b"".join(parts)
        self.send_response(207)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(1 << 30))
        self.end_headers()
        self.close_connection = True
        try:
            self.wfile.write(head)
            end = time.monotonic() + 120
            i = 0
            while time.monotonic() < end:
                time.sleep(0.15)
                self.wfile.write(entry(quoted(folder, b"cleaned_%07d/" % i), True))
                i += 1
        except OSError:
            pass

    def do_GET(self):
        name = urllib.parse.unquote_to_bytes(self.path).rsplit(b"/", 1)[-1]
        if MODE == "hold" and name == b"f03.dat":
            with open(STATE, "a") as state:
                state.write("holding f03.dat\n")
            # Nothing more until the client gives up the connection.
            select.select([self.connection], [], [], 120)
            self.close_connection = True
            return
        if MODE == "oversize":
            return self.send_flood()
        if name.endswith(b".qfs"):
            with open(STATE, "a") as state:
                state.write("GET %s\n" % name.decode("latin-1"))
        if MODE == "huge" and name.endswith(b".qfs"):
            return self.send_flood()
        body = b"d" * 100 if MODE == "hold" or MODE in ONE_SHOT_LOSSES else b"ok"
        if MODE == "short" and name != b"good.dat":
            body = b"QCAB\r\n"
        if MODE == "twice" and name.endswith(b".qfs"):
            body = b"x" * 1100
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_flood(self):
        self.send_response(200)
        self.send_header("Content-Length", str(COUNT))
        self.end_headers()
        sent = 0
        chunk = b"\0" * (1 << 20)
        try:
            while sent < COUNT:
                piece = chunk[:min(len(chunk), COUNT - sent)]
                self.wfile.write(piece)
                sent += len(piece)
        except OSError:
            pass
        with open(STATE, "a") as state:
            state.write("%d\n" % sent)
        self.close_connection = True


server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
server.daemon_threads = True
server.serve_forever()
