#!/usr/bin/env python3
"""Change-log chunks of 64 KiB written through the sink in groups and read
back through the source (bench_changelog_round_trip), on a local folder and
on a private nginx (WebDAV, plain http on loopback), next to the curl tool
putting and getting the same number of 64 KiB files in one process.

    bench/changelog/changelog_bench.py BENCH_BINARY [CHUNKS] [GROUP_SIZE]   (10000, 100)
"""
import os
import socket
import subprocess
import sys
import tempfile
import time


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def timed(command):
    started = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def report(binary, base, chunks, group):
    out = subprocess.run([binary, base, str(chunks), str(group)], check=True, capture_output=True, text=True).stdout
    return dict(line.split() for line in out.splitlines())


def main():
    binary = os.path.abspath(sys.argv[1])
    chunks = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    group = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    with tempfile.TemporaryDirectory(prefix="quindle-changelogbench-") as prefix:
        for folder in ("logs", "www/files/log", "local", "payload"):
            os.makedirs(f"{prefix}/{folder}")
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
    location /files/ {{ dav_methods PUT DELETE MKCOL COPY MOVE; dav_ext_methods PROPFIND OPTIONS;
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
            print(f"{chunks} chunks of 64 KiB, groups of {group}")
            print(f"{'case':36} {'write s':>8} {'read s':>8} {'lists/chunk w':>14} {'lists/chunk r':>14}")
            for name, target in (("change log, local folder", prefix + "/local"), ("change log, nginx", base + "log")):
                r = report(binary, target, chunks, group)
                assert int(r["chunks_read"]) == chunks
                print(f"{name:36} {float(r['write_seconds']):8.2f} {float(r['read_seconds']):8.2f} "
                      f"{float(r['write_listings_per_chunk']):14.2f} {float(r['read_listings_per_chunk']):14.2f}")
            payload = prefix + "/payload/chunk.bin"
            with open(payload, "wb") as out:
                out.write(bytes((i * 131 + 7) & 0xFF for i in range(65536)))
            put = prefix + "/put.cfg"
            get = prefix + "/get.cfg"
            with open(put, "w") as p, open(get, "w") as g:
                for index in range(chunks):
                    url = f"{base}curl/{index // group:08x}/{index:016x}.bin"
                    p.write(f'upload-file = "{payload}"\nurl = "{url}"\n')
                    g.write(f'url = "{url}"\noutput = "{prefix}/got/{index:016x}.bin"\n')
            write = timed(["curl", "-sS", "-K", put])
            read = timed(["curl", "-sS", "--create-dirs", "-K", get])
            print(f"{'curl PUT/GET, one process':36} {write:8.2f} {read:8.2f}")
        finally:
            nginx.kill()
            nginx.wait()


if __name__ == "__main__":
    main()
