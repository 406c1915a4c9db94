#!/usr/bin/env python3
"""A tree synchronized from a private nginx (WebDAV, plain http on
loopback) into a local folder by bench_sync_from_nginx at 1 and 4 threads,
next to the curl tool fetching the same files (one process, and 4 in
parallel). Every copy is checked against the served tree.

    bench/webdav/sync_bench.py BENCH_BINARY [SMALL_FILES] [BIG_MIB]   (10000, 1024)
"""
import filecmp
import os
import shutil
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


def same_tree(left, right):
    for folder, _, files in os.walk(left):
        for name in files:
            a = os.path.join(folder, name)
            b = os.path.join(right, os.path.relpath(a, left))
            if not os.path.exists(b) or not filecmp.cmp(a, b, shallow=False):
                return False
    return True


def timed(command):
    started = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - started


def main():
    binary = os.path.abspath(sys.argv[1])
    small = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    big_mib = int(sys.argv[3]) if len(sys.argv) > 3 else 1024
    with tempfile.TemporaryDirectory(prefix="quindle-syncbench-") as prefix:
        os.makedirs(prefix + "/logs")
        trees = {"small": prefix + "/www/files/small", "big": prefix + "/www/files/big"}
        for index in range(small):
            folder = f"{trees['small']}/d{index % 100}"
            os.makedirs(folder, exist_ok=True)
            with open(f"{folder}/f{index}.bin", "wb") as out:
                out.write(os.urandom(1024 + index % 4096))
        os.makedirs(trees["big"])
        with open(trees["big"] + "/big.bin", "wb") as out:
            block = os.urandom(1 << 20)
            for _ in range(big_mib):
                out.write(block)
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
    location /files/ {{ dav_methods PUT DELETE MKCOL MOVE; dav_ext_methods PROPFIND OPTIONS; }} }} }}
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
            print(f"{small} small files; one {big_mib} MiB file; nginx on loopback")
            print(f"{'case':40} {'wall s':>8}")
            for tree, served in trees.items():
                files = [os.path.relpath(os.path.join(f, n), served)
                         for f, _, names in os.walk(served) for n in names]
                for threads in (1, 4):
                    target = f"{prefix}/out-{tree}-{threads}"
                    os.makedirs(target)
                    wall = timed([binary, base + tree, target, str(threads)])
                    assert same_tree(served, target), "copy differs from the served tree"
                    print(f"{'synchronizer ' + tree + ', ' + str(threads) + ' thread(s)':40} {wall:8.2f}")
                    shutil.rmtree(target)
                for parallel in (1, 4):
                    target = f"{prefix}/curl-{tree}-{parallel}"
                    config = f"{prefix}/curl-{tree}.cfg"
                    with open(config, "w") as out:
                        for name in files:
                            out.write(f'url = "{base}{tree}/{name}"\noutput = "{target}/{name}"\n')
                    command = ["curl", "-sS", "--create-dirs", "-K", config]
                    if parallel > 1:
                        command += ["--parallel", "--parallel-max", str(parallel)]
                    wall = timed(command)
                    assert same_tree(served, target), "curl copy differs"
                    print(f"{'curl ' + tree + ', ' + str(parallel) + ' parallel':40} {wall:8.2f}")
                    shutil.rmtree(target)
        finally:
            nginx.kill()
            nginx.wait()


if __name__ == "__main__":
    main()
