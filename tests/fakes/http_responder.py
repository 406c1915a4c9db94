#!/usr/bin/env python3
"""Misbehaving HTTP peers for the HTTP client tests, standard library only.

    http_responder.py PORTFILE

Listens on loopback ports chosen by the system and writes them to PORTFILE
as "role port" lines once every socket listens. Roles:
  http              answers by path: /echo (method, headers and body back),
                    /bad-lines and /bad-colon (broken header lines), /bad-status, /drop
                    (closes without a reply), /stall (a byte of the body, then
                    silence until the client hangs up), /trickle (a body byte
                    every half second for two minutes), /big (1 MiB body),
                    /gzip-bomb (64 MiB of zeros, gzip-encoded to about 64 KiB),
                    /range-ignored (200 with the whole body)
  connect-bytewise  answers CONNECT with 200, one byte per write
  connect-refused   answers CONNECT with 407 and a small body
  connect-malformed answers CONNECT with a header line lacking its blank
  silent            accepts and never says a word until the client hangs up
  keepalive         serves any number of requests on one connection: /ok
                    answers and keeps the connection, /drop-after-read reads
                    the whole request and closes without a reply, /count
                    answers how many /drop-after-read requests arrived,
                    /conn answers "C:N" (the connection's number, counted
                    from 1 over the role's connections, and the request's
                    on it), /failed a 500 with a body, /big a body of 1 MiB,
                    /bad-gzip 1 MiB said to be gzip that is not; each keeps
                    the connection
Runs until killed.
"""
import gzip
import socket
import sys
import threading
import time

# Far longer than any test waits, so that a client that fails to give up
# shows as a hang instead of an answer.
SILENCE_SECONDS = 600


def read_head(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(4096)
        if not chunk:
            return None, b""
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return head.decode("latin-1"), rest


def read_body(connection, head, rest):
    length = 0
    for line in head.split("\r\n")[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = connection.recv(65536)
        if not chunk:
            break
        rest += chunk
    return rest[:length]


def answer(connection, status, body=b"", headers=()):
    lines = ["HTTP/1.1 " + status] + list(headers) + ["Content-Length: %d" % len(body), "", ""]
    connection.sendall("\r\n".join(lines).encode("latin-1") + body)


def wait_for_hang_up(connection):
    connection.settimeout(SILENCE_SECONDS)
    while connection.recv(4096):
        pass


BOMB = []
BOMB_LOCK = threading.Lock()


def gzip_bomb():
    with BOMB_LOCK:
        if not BOMB:
            BOMB.append(gzip.compress(b"\0" * (64 * 1048576), 9))
        return BOMB[0]


def serve_http(connection):
    head, rest = read_head(connection)
    if head is None:
        return
    method, path = head.split(" ")[0], head.split(" ")[1]
    body = read_body(connection, head, rest)
    if path.startswith("/echo"):
        answer(connection, "200 OK", head.encode("latin-1") + b"\r\n\r\n" + body,
               ["X-ErrorCode: 1802", "x-errormessage: echoed"])
    elif path == "/bad-lines":
        connection.sendall(b"HTTP/1.1 200 OK\r\nGood: yes\r\n: no name\r\n"
                           b"Content-Length: 2\r\n\r\nok")
    elif path == "/bad-colon":
        connection.sendall(b"HTTP/1.1 200 OK\r\nno colon here\r\nContent-Length: 2\r\n\r\nok")
    elif path == "/bad-status":
        connection.sendall(b"HTTP/1.1 2x0 Broken\r\nContent-Length: 2\r\n\r\nok")
    elif path == "/drop":
        pass
    elif path == "/cut-head":
        # The status line and half a header line, then the close.
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Ty")
    elif path == "/cut-body":
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
    elif path == "/stall":
        # One byte: the client's speed check sees the stall at once instead
        # of averaging more bytes away over several seconds.
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0")
        wait_for_hang_up(connection)
    elif path == "/trickle":
        # 2 bytes a second: alive, but far too slow to finish a transfer.
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
        for _ in range(240):
            time.sleep(0.5)
            connection.sendall(b"x")
    elif path == "/big":
        answer(connection, "200 OK", b"b" * 1048576)
    elif path == "/gzip-bomb":
        answer(connection, "200 OK", gzip_bomb(), ["Content-Encoding: gzip"])
    elif path == "/range-ignored":
        answer(connection, "200 OK", b"x" * 1000)
    else:
        answer(connection, "404 Not Found", b"no such path")


DROPPED_REQUESTS = 0
KEPT_CONNECTIONS = 0
DROPPED_LOCK = threading.Lock()


def serve_keepalive(connection):
    global DROPPED_REQUESTS, KEPT_CONNECTIONS
    with DROPPED_LOCK:
        KEPT_CONNECTIONS += 1
        number = KEPT_CONNECTIONS
    served = 0
    while True:
        head, rest = read_head(connection)
        if head is None:
            return
        served += 1
        path = head.split(" ")[1]
        read_body(connection, head, rest)
        if path == "/conn":
            answer(connection, "200 OK", ("%d:%d" % (number, served)).encode("latin-1"))
        elif path == "/failed":
            answer(connection, "500 Internal Server Error", b"the service failed")
        elif path == "/big":
            answer(connection, "200 OK", b"b" * 1048576)
        elif path == "/bad-gzip":
            answer(connection, "200 OK", b"not gzip " * 116509, ["Content-Encoding: gzip"])
        elif path == "/drop-after-read":
            with DROPPED_LOCK:
                DROPPED_REQUESTS += 1
            return
        elif path == "/count":
            with DROPPED_LOCK:
                count = DROPPED_REQUESTS
            answer(connection, "200 OK", str(count).encode("latin-1"))
        else:
            answer(connection, "200 OK", b"ok")


def serve_connect(role, connection):
    head, _ = read_head(connection)
    if head is None:
        return
    if role == "connect-bytewise":
        for byte in b"HTTP/1.1 200 Connection established\r\n\r\n":
            connection.sendall(bytes([byte]))
            time.sleep(0.001)
        time.sleep(1)
    elif role == "connect-refused":
        connection.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                           b"Content-Length: 5\r\n\r\ndenied")
        time.sleep(1)
    elif role == "connect-malformed":
        connection.sendall(b"HTTP/1.1 200 OK\r\nServer:broken\r\n\r\n")
        time.sleep(1)


def handle(role, connection):
    try:
        if role == "http":
            serve_http(connection)
        elif role == "silent":
            wait_for_hang_up(connection)
        elif role == "keepalive":
            serve_keepalive(connection)
        else:
            serve_connect(role, connection)
    except OSError:
        pass
    finally:
        connection.close()


def listen(role, listener):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=handle, args=(role, connection), daemon=True).start()


def main():
    roles = ["http", "connect-bytewise", "connect-refused", "connect-malformed", "silent", "keepalive"]
    lines = []
    for role in roles:
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(64)
        lines.append("%s %d" % (role, listener.getsockname()[1]))
        threading.Thread(target=listen, args=(role, listener), daemon=True).start()
    with open(sys.argv[1] + ".part", "w") as out:
        out.write("\n".join(lines) + "\n")
    import os
    os.rename(sys.argv[1] + ".part", sys.argv[1])
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
