#!/usr/bin/env python3
"""Cabinets uploaded to a private nginx (WebDAV, plain http on loopback) by
bench_cabinet_upload with 4 threads, next to the curl tool PUTting the same
files 4 in parallel. Every upload is checked against its source.

    bench/cabinets/upload_bench.py BENCH_BINARY [CABINETS] [KIB]   (1000, 256)
"""
import filecmp
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def item_folder(cabinet_id):
    level2 = cabinet_id // 1024
    level1 = level2 // 1024
    return (f"gen1_of_2_item{level1 % 1024 + 1:03x}_of_400/"
            f"gen2_of_2_item{level2 % 1024 + 1:03x}_of_400")


def write_cabinet(path, kib):
    data = os.urandom(kib * 1024)
    header = b"QCAB\r\nUserName=bench\r\n".ljust(1024, b"\0")
    block = bytearray(85)
    block[0:2] = b"\x50\x1a"
    block[43:47] = struct.pack("<I", zlib.crc32(data))
    block[81:85] = struct.pack("<I", len(data))
    with open(path, "wb") as out:
        out.write(header + bytes(block) + data)


def timed(command):
    started = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def main():
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    kib = int(sys.argv[3]) if len(sys.argv) > 3 else 256
    with tempfile.TemporaryDirectory(prefix="quindle-cabbench-") as prefix:
        os.makedirs(prefix + "/logs")
        os.makedirs(prefix + "/www/files/ours")
        os.makedirs(prefix + "/www/files/curl")
        source = prefix + "/source"
        os.makedirs(source)
        names = {}
        for index in range(1, count + 1):
            cabinet_id = index * 997
            name = f"{cabinet_id:08x}_01.qfs"
            names[name] = item_folder(cabinet_id)
            write_cabinet(f"{source}/{name}", kib)
        port = free_port()
        with open(prefix + "/nginx.conf", "w") as conf:
            conf.write(f"""load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
worker_processes 1; daemon off; master_process off;
pid {prefix}/nginx.pid; error_log {prefix}/logs/error.log;
events {{ worker_connections 256; }}
http {{ access_log off; client_max_body_size 0; sendfile on;
  client_body_temp_path {prefix}/body; proxy_temp_path {prefix}/proxy;
  fastcgi_temp_path {prefix}/fastcgi; uwsgi_temp_path {prefix}/uwsgi; scgi_temp_path {prefix}/scgi;
  server {{ listen 127.0.0.1:{port}; root {prefix}/www;
    location /files/ {{ dav_methods PUT DELETE MKCOL MOVE; dav_ext_methods PROPFIND OPTIONS;
      create_full_put_path on; }} }} }}
""")
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", prefix, "-c", prefix + "/nginx.conf"])
        try:
            for _ in range(200):
                try:
                    socket.create_connection(("127.0.0.1", port), 0.1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            base = f"http://127.0.0.1:{port}/files/"
            print(f"{count} cabinets of {kib} KiB; nginx on loopback")
            ours = timed([binary, source, base + "ours", "4"])
            config = prefix + "/curl.cfg"
            with open(config, "w") as out:
                for name, folder in names.items():
                    out.write(f'upload-file = "{source}/{name}"\nurl = "{base}curl/{folder}/{name}"\n')
            theirs = timed(["curl", "-sS", "--no-progress-meter", "-f", "--parallel", "--parallel-max", "4", "-K", config])
            for name, folder in names.items():
                for tree in ("ours", "curl"):
                    assert filecmp.cmp(f"{source}/{name}", f"{prefix}/www/files/{tree}/{folder}/{name}",
                                       shallow=False), f"{tree} upload of {name} differs"
            print(f"{'synchronizer, 4 threads':30} {ours:8.2f} s")
            print(f"{'curl PUT, 4 parallel':30} {theirs:8.2f} s")
            print(f"ratio {ours / theirs:.2f}")
        finally:
            nginx.kill()
            nginx.wait()


if __name__ == "__main__":
    main()
