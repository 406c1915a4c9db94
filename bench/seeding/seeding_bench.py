#!/usr/bin/env python3
"""The seeding commands' working layers against a private nginx (WebDAV,
plain http on loopback), each next to the curl tool on the same files:

- seeds.upload's location uploader (size check, then the cabinet
  synchronizer) with 1 and 4 threads, next to curl PUTs 1 and 4 in parallel;
- seed.download's location synchronization of the uploaded folder back into
  a seed folder with 1 and 4 threads, next to curl GETs 1 and 4 in parallel.

Every upload and download is checked against its source.

    bench/seeding/seeding_bench.py BENCH_BINARY [CABINETS] [MIB_PER_CABINET]   (200, 4)

The default, 200 cabinets of 4 MiB (800 MiB), runs in a few minutes; pass
1000 4 for the full 4 GiB.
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

BLOCK = 1 << 20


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


def cabinet_bytes(blocks):
    parts = [b"QCAB\r\nUserName=acme\r\n".ljust(1024, b"\0")]
    for _ in range(blocks):
        data = os.urandom(BLOCK)
        head = bytearray(85)
        head[0:2] = b"\x50\x1a"
        head[43:47] = struct.pack("<I", zlib.crc32(data))
        head[81:85] = struct.pack("<I", len(data))
        parts += [bytes(head), data]
    return b"".join(parts)


def write_seed(cabs, count, blocks):
    paths = []
    for index in range(1, count + 1):
        cabinet_id = index * 997
        relative = f"{item_folder(cabinet_id)}/{cabinet_id:08x}_01.qfs"
        os.makedirs(os.path.dirname(f"{cabs}/{relative}"), exist_ok=True)
        with open(f"{cabs}/{relative}", "wb") as out:
            out.write(cabinet_bytes(blocks))
        paths.append(relative)
    return paths


def timed(command):
    started = time.monotonic()
    result = subprocess.run(command, check=True, stdout=subprocess.PIPE, timeout=1800)
    return time.monotonic() - started, result.stdout.decode()


def curl(config_lines, config, parallel):
    with open(config, "w") as out:
        out.write("".join(config_lines))
    seconds, _ = timed(["curl", "-sS", "--no-progress-meter", "-f", "--create-dirs", "--parallel",
                        "--parallel-max", str(parallel), "-K", config])
    return seconds


def same_trees(source, copy, paths, what):
    for relative in paths:
        assert filecmp.cmp(f"{source}/{relative}", f"{copy}/{relative}", shallow=False), \
            f"{what}: {relative} differs"


def main():
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    mib = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    with tempfile.TemporaryDirectory(prefix="quindle-seedbench-") as scratch:
        www = scratch + "/www"
        seed = scratch + "/seed/Location1/storage/cabs"
        paths = write_seed(seed, count, mib)
        os.makedirs(scratch + "/logs")
        os.makedirs(www + "/files")
        port = free_port()
        with open(scratch + "/nginx.conf", "w") as conf:
            conf.write(f"""load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
worker_processes 1; daemon off; master_process off;
pid {scratch}/nginx.pid; error_log {scratch}/logs/error.log;
events {{ worker_connections 256; }}
http {{ access_log off; client_max_body_size 0; sendfile on;
  client_body_temp_path {scratch}/body; proxy_temp_path {scratch}/proxy;
  fastcgi_temp_path {scratch}/fastcgi; uwsgi_temp_path {scratch}/uwsgi; scgi_temp_path {scratch}/scgi;
  server {{ listen 127.0.0.1:{port}; root {www};
    location /files/ {{ dav_methods PUT DELETE MKCOL MOVE; dav_ext_methods PROPFIND OPTIONS;
      create_full_put_path on; }} }} }}
""")
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", scratch, "-c", scratch + "/nginx.conf"])
        try:
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", port), 0.1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            address, base = f"127.0.0.1:{port}", f"http://127.0.0.1:{port}"
            rows = []
            for threads in (1, 4):
                node = f"files/ours{threads}/storage/cabs"
                seconds, _ = timed([binary, "upload", seed, address, node, str(threads)])
                same_trees(seed, f"{www}/{node}", paths, f"upload, {threads} threads")
                rows.append((f"seeds.upload uploader, {threads} thr", seconds))
                lines = [f'upload-file = "{seed}/{p}"\nurl = "{base}/files/curl{threads}/{p}"\n' for p in paths]
                seconds = curl(lines, scratch + "/put.cfg", threads)
                same_trees(seed, f"{www}/files/curl{threads}", paths, f"curl PUT {threads}")
                rows.append((f"curl PUT, {threads} parallel", seconds))
            node = "files/ours4/storage/cabs"
            for threads in (1, 4):
                target = f"{scratch}/down{threads}"
                out = timed([binary, "download", address, node, target, str(threads)])[1]
                same_trees(seed, target, paths, f"download, {threads} threads")
                rows.append((f"seed.download sync, {threads} thr", float(out)))
                lines = [f'url = "{base}/{node}/{p}"\noutput = "{scratch}/curl{threads}/{p}"\n' for p in paths]
                seconds = curl(lines, scratch + "/get.cfg", threads)
                same_trees(seed, f"{scratch}/curl{threads}", paths, f"curl GET {threads}")
                rows.append((f"curl GET, {threads} parallel", seconds))
            print(f"{count} cabinets of {mib} MiB ({count * mib} MiB); nginx on loopback")
            for i in range(0, len(rows), 2):
                (ours_name, ours), (curl_name, theirs) = rows[i], rows[i + 1]
                print(f"{ours_name:32} {ours:8.2f} s   {curl_name:22} {theirs:8.2f} s   ratio {ours / theirs:.2f}")
        finally:
            nginx.kill()
            nginx.wait()


if __name__ == "__main__":
    main()
