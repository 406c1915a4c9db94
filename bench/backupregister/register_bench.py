#!/usr/bin/env python3
"""Runs bench_backupregister against a private nginx (WebDAV, plain http on
loopback), one core, after the run against a local catalog.

    bench/backupregister/register_bench.py BENCH_BINARY [MIB]   (1024)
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


def main():
    binary = os.path.abspath(sys.argv[1])
    mib = sys.argv[2] if len(sys.argv) > 2 else "1024"
    with tempfile.TemporaryDirectory(prefix="quindle-registerbench-") as prefix:
        os.makedirs(prefix + "/logs")
        os.makedirs(prefix + "/www/files")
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
            subprocess.run(["taskset", "-c", "0", binary, prefix + "/local-run", mib], check=True)
            subprocess.run(["taskset", "-c", "0", binary, prefix + "/nginx-run", mib,
                            f"http://127.0.0.1:{port}/files/"], check=True)
        finally:
            nginx.kill()
            nginx.wait()


if __name__ == "__main__":
    main()
