#!/usr/bin/env python3
"""Storage-node commands at their working layer, each next to a tool:

- the cabinet check of cabinets.validate over CABINETS cabinets (10 account
  folders) by bench_storagenode, first pass and a pass the checked lists
  spare, next to cksum reading the same files;
- the validating copy of accounts.data.copy of COPY_MIB MiB of cabinets
  from a private nginx (WebDAV, plain http on loopback) with 4 threads,
  next to curl fetching the same files 4 in parallel;
- the same copy of one cabinet of COPY_MIB MiB with 1 thread, next to one
  curl GET of it, with the copy's peak resident memory (goal: at most 1.3
  times curl's time, under 40 MiB);
- the same copy of SMALL cabinets of 100 KiB with 1 thread, next to curl
  fetching them over one connection, and next to a durable peer: curl, then
  one sync of every file and folder (goal: at most 1.5 times the durable
  peer, under 40 MiB).
Every copy is checked against its source.

    bench/storagenode/storagenode_bench.py BENCH_BINARY [CABINETS] [COPY_MIB] [SMALL]   (10000, 1024, 2000)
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


def cabinet_bytes(account, blocks, block_size):
    parts = [f"QCAB\r\nUserName={account}\r\n".encode().ljust(1024, b"\0")]
    for _ in range(blocks):
        data = os.urandom(block_size)
        head = bytearray(85)
        head[0:2] = b"\x50\x1a"
        head[43:47] = struct.pack("<I", zlib.crc32(data))
        head[81:85] = struct.pack("<I", len(data))
        parts += [bytes(head), data]
    return b"".join(parts)


def write_cabinets(cabs, account, count, blocks, block_size):
    """Writes `count` cabinets below `cabs`; returns their relative paths."""
    paths = []
    for index in range(1, count + 1):
        cabinet_id = index * 997
        relative = f"{item_folder(cabinet_id)}/{cabinet_id:08x}_01.qfs"
        os.makedirs(os.path.dirname(f"{cabs}/{relative}"), exist_ok=True)
        with open(f"{cabs}/{relative}", "wb") as out:
            out.write(cabinet_bytes(account, blocks, block_size))
        paths.append(relative)
    return paths


def timed(command, **kwargs):
    started = time.monotonic()
    result = subprocess.run(command, check=True, stdout=subprocess.PIPE, **kwargs)
    return time.monotonic() - started, result.stdout.decode()


def validate_bench(binary, scratch, count):
    storage, pocket = scratch + "/storage", scratch + "/pocket"
    accounts = 10
    for a in range(accounts):
        write_cabinets(f"{storage}/acct{a}_tok{a}/storage/cabs", f"acct{a}", count // accounts, 1, 16 * 1024)
    files = subprocess.run(["find", storage, "-name", "*.qfs"], check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["sync"], check=True)
    _, out = timed([binary, "validate", storage, pocket])
    figures = dict(line.split() for line in out.splitlines())
    theirs, _ = timed(["xargs", "-0", "cksum"], input=files.replace(b"\n", b"\0"))
    assert not os.path.exists(pocket) or not any(os.scandir(pocket)), "sound cabinets went to the pocket"
    print(f"{count} cabinets of 16 KiB in {accounts} accounts")
    print(f"{'cabinet check, first pass':34} {float(figures['first']):8.2f} s")
    print(f"{'cabinet check, checked lists':34} {float(figures['again']):8.2f} s")
    print(f"{'cksum of the same files':34} {theirs:8.2f} s")


def timed_with_peak(command):
    """Wall seconds, standard output and peak resident MiB of one child."""
    started = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    assert child.returncode == 0, f"{command[0]} failed"
    return time.monotonic() - started, out.decode(), usage.ru_maxrss / 1024


def write_big_cabinet(path, account, mib):
    """One cabinet of `mib` blocks of 1 MiB (one random block repeated)."""
    data = os.urandom(BLOCK)
    head = bytearray(85)
    head[0:2] = b"\x50\x1a"
    head[43:47] = struct.pack("<I", zlib.crc32(data))
    head[81:85] = struct.pack("<I", len(data))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(f"QCAB\r\nUserName={account}\r\n".encode().ljust(1024, b"\0"))
        for _ in range(mib):
            out.write(bytes(head))
            out.write(data)


def start_nginx(scratch, www):
    os.makedirs(scratch + "/logs")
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
    location /files/ {{ dav_methods PUT DELETE MKCOL MOVE; dav_ext_methods PROPFIND OPTIONS; }} }} }}
""")
    nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", scratch, "-c", scratch + "/nginx.conf"])
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            break
        except OSError:
            time.sleep(0.05)
    return nginx, port


def big_cabinet_bench(binary, scratch, mib):
    www = scratch + "/www"
    cabs_path = "files/acme_tok/storage/cabs"
    relative = f"{item_folder(5000)}/00001388_01.qfs"
    source = f"{www}/{cabs_path}/{relative}"
    write_big_cabinet(source, "acme", mib)
    nginx, port = start_nginx(scratch, www)
    # Rounds in turn, each after a sync, so that neither pays for the other's
    # write-back; the best of each counts.
    ours, theirs, flushed, peak = [], [], [], 0
    try:
        for _ in range(3):
            subprocess.run(["sync"], check=True)
            _, out, rss = timed_with_peak([binary, "copy", f"127.0.0.1:{port}", cabs_path, "acme",
                                           scratch + "/ours", scratch + "/pocket", "1"])
            ours.append(float(out))
            peak = max(peak, rss)
            assert filecmp.cmp(source, f"{scratch}/ours/{relative}", shallow=False), "the copy differs"
            os.remove(f"{scratch}/ours/{relative}")
            subprocess.run(["sync"], check=True)
            curl_copy = f"{scratch}/curl/{relative}"
            seconds, _ = timed(["curl", "-sS", "--no-progress-meter", "-f", "--create-dirs", "-o", curl_copy,
                                f"http://127.0.0.1:{port}/{cabs_path}/{relative}"])
            theirs.append(seconds)
            # The copy flushes its file before it renames it; curl does not.
            flush, _ = timed(["sync", curl_copy])
            flushed.append(seconds + flush)
            assert filecmp.cmp(source, curl_copy, shallow=False), "curl's copy differs"
            os.remove(curl_copy)
        print(f"one cabinet of {mib} MiB; nginx on loopback; best of 3")
        print(f"{'validating copy, 1 thread':34} {min(ours):8.2f} s   peak {peak:6.1f} MiB")
        print(f"{'curl GET':34} {min(theirs):8.2f} s")
        print(f"{'curl GET, then its file flushed':34} {min(flushed):8.2f} s")
        print(f"ratio {min(ours) / min(theirs):.2f} (to curl with the flush {min(ours) / min(flushed):.2f})")
    finally:
        nginx.kill()
        nginx.wait()


def copy_bench(binary, scratch, mib):
    www = scratch + "/www"
    cabs_path = "files/acme_tok/storage/cabs"
    count = mib // 4
    paths = write_cabinets(f"{www}/{cabs_path}", "acme", count, 4, BLOCK)
    nginx, port = start_nginx(scratch, www)
    try:
        ours_target, curl_target = scratch + "/ours", scratch + "/curl"
        ours, out = timed([binary, "copy", f"127.0.0.1:{port}", cabs_path, "acme", ours_target,
                           scratch + "/pocket", "4"])
        config = scratch + "/curl.cfg"
        with open(config, "w") as out_file:
            for relative in paths:
                out_file.write(f'url = "http://127.0.0.1:{port}/{cabs_path}/{relative}"\n'
                               f'output = "{curl_target}/{relative}"\n')
        theirs, _ = timed(["curl", "-sS", "--no-progress-meter", "-f", "--create-dirs", "--parallel",
                           "--parallel-max", "4", "-K", config])
        for relative in paths:
            for tree in (ours_target, curl_target):
                assert filecmp.cmp(f"{www}/{cabs_path}/{relative}", f"{tree}/{relative}", shallow=False), \
                    f"{tree} copy of {relative} differs"
        print(f"{count} cabinets of 4 MiB ({count * 4} MiB); nginx on loopback")
        print(f"{'validating copy, 4 threads':34} {float(out):8.2f} s")
        print(f"{'curl GET, 4 parallel':34} {theirs:8.2f} s")
        print(f"ratio {float(out) / theirs:.2f}")
    finally:
        nginx.kill()
        nginx.wait()


def small_files_bench(binary, scratch, count):
    www = scratch + "/www"
    cabs_path = "files/acme_tok/storage/cabs"
    # Numbered as a node numbers them: 1024 cabinets share an item folder.
    paths = []
    for cabinet_id in range(1, count + 1):
        relative = f"{item_folder(cabinet_id)}/{cabinet_id:08x}_01.qfs"
        os.makedirs(os.path.dirname(f"{www}/{cabs_path}/{relative}"), exist_ok=True)
        with open(f"{www}/{cabs_path}/{relative}", "wb") as out:
            out.write(cabinet_bytes("acme", 1, 100 * 1024 - 1024 - 85))
        paths.append(relative)
    nginx, port = start_nginx(scratch, www)
    config = scratch + "/curl.cfg"
    with open(config, "w") as out_file:
        for relative in paths:
            out_file.write(f'url = "http://127.0.0.1:{port}/{cabs_path}/{relative}"\n'
                           f'output = "{scratch}/curl/{relative}"\n')
    # Rounds in turn, each after a sync; the best of each counts.
    ours, theirs, durable, peak = [], [], [], 0
    try:
        for _ in range(3):
            for tree in ("ours", "curl"):
                subprocess.run(["rm", "-rf", f"{scratch}/{tree}", f"{scratch}/pocket"], check=True)
            subprocess.run(["sync"], check=True)
            _, out, rss = timed_with_peak([binary, "copy", f"127.0.0.1:{port}", cabs_path, "acme",
                                           scratch + "/ours", scratch + "/pocket", "1"])
            ours.append(float(out))
            peak = max(peak, rss)
            subprocess.run(["sync"], check=True)
            seconds, _ = timed(["curl", "-sS", "--no-progress-meter", "-f", "--create-dirs", "-K", config])
            theirs.append(seconds)
            entries = subprocess.run(["find", scratch + "/curl", "-print0"], check=True,
                                     stdout=subprocess.PIPE).stdout
            flush, _ = timed(["xargs", "-0", "sync"], input=entries)
            durable.append(seconds + flush)
        for relative in paths:
            for tree in ("ours", "curl"):
                assert filecmp.cmp(f"{www}/{cabs_path}/{relative}", f"{scratch}/{tree}/{relative}",
                                   shallow=False), f"{tree} copy of {relative} differs"
        print(f"{count} cabinets of 100 KiB; nginx on loopback; best of 3")
        print(f"{'validating copy, 1 thread':34} {min(ours):8.2f} s   peak {peak:6.1f} MiB")
        print(f"{'curl GET, one connection':34} {min(theirs):8.2f} s")
        print(f"{'curl, then every entry synced':34} {min(durable):8.2f} s")
        print(f"ratio {min(ours) / min(theirs):.2f} (to the durable peer {min(ours) / min(durable):.2f})")
    finally:
        nginx.kill()
        nginx.wait()


def main():
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    mib = int(sys.argv[3]) if len(sys.argv) > 3 else 1024
    small = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
    with tempfile.TemporaryDirectory(prefix="quindle-snbench-") as scratch:
        validate_bench(binary, scratch + "/validate", count)
    with tempfile.TemporaryDirectory(prefix="quindle-snbench-") as scratch:
        copy_bench(binary, scratch, mib)
    with tempfile.TemporaryDirectory(prefix="quindle-snbench-") as scratch:
        big_cabinet_bench(binary, scratch, mib)
    with tempfile.TemporaryDirectory(prefix="quindle-snbench-") as scratch:
        small_files_bench(binary, scratch, small)


if __name__ == "__main__":
    main()
