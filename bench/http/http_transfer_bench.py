#!/usr/bin/env python3
"""Download and upload of one large file over TLS from a private nginx on
loopback, through bench_http_transfer and through the curl tool, side by
side: wall time and peak memory (bodies stream, so memory stays flat).

    bench/http/http_transfer_bench.py BENCH_BINARY [SIZE_MIB]   (default 1024)

Build the driver in a Release tree with -DQUINDLE_BENCH=ON.
"""
import os
import resource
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
    size_mib = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    with tempfile.TemporaryDirectory(prefix="quindle-httpbench-") as prefix:
        os.makedirs(prefix + "/logs")
        os.makedirs(prefix + "/www/files")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:P-256", "-nodes", "-days", "1", "-subj",
                        "/CN=Bench CA", "-keyout", prefix + "/ca.key", "-out", prefix + "/ca.pem",
                        "-addext", "basicConstraints=critical,CA:TRUE",
                        "-addext", "keyUsage=critical,keyCertSign"],
                       check=True, stderr=subprocess.DEVNULL)
        subprocess.run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-subj", "/CN=localhost", "-keyout", prefix + "/server.key",
                        "-out", prefix + "/server.csr"], check=True, stderr=subprocess.DEVNULL)
        with open(prefix + "/ext.cnf", "w") as ext:
            ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
        subprocess.run(["openssl", "x509", "-req", "-in", prefix + "/server.csr", "-CA",
                        prefix + "/ca.pem", "-CAkey", prefix + "/ca.key", "-CAcreateserial",
                        "-days", "1", "-extfile", prefix + "/ext.cnf", "-out",
                        prefix + "/server.pem"], check=True, stderr=subprocess.DEVNULL)
        source = prefix + "/source.bin"
        with open(source, "wb") as out:
            block = os.urandom(1 << 20)
            for _ in range(size_mib):
                out.write(block)
        os.link(source, prefix + "/www/files/big.bin")
        port = free_port()
        with open(prefix + "/nginx.conf", "w") as conf:
            conf.write(f"""load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
worker_processes 1; daemon off; master_process off;
pid {prefix}/nginx.pid; error_log {prefix}/logs/error.log;
events {{ worker_connections 64; }}
http {{ access_log off; client_max_body_size 0; sendfile on;
  client_body_temp_path {prefix}/body; proxy_temp_path {prefix}/proxy;
  fastcgi_temp_path {prefix}/fastcgi; uwsgi_temp_path {prefix}/uwsgi; scgi_temp_path {prefix}/scgi;
  server {{ listen 127.0.0.1:{port} ssl; ssl_certificate {prefix}/server.pem;
    ssl_certificate_key {prefix}/server.key; root {prefix}/www;
    location /files/ {{ dav_methods PUT DELETE; create_full_put_path on; }} }} }}
""")
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", prefix, "-c", prefix + "/nginx.conf"])
        try:
            for _ in range(200):
                try:
                    socket.create_connection(("127.0.0.1", port), 0.1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            url = f"https://localhost:{port}/files/"
            ca = prefix + "/ca.pem"
            env = dict(os.environ, PROGRAMDATA=prefix + "/data")
            rows = [
                ("download, client", [binary, "get", url + "big.bin", "-", ca]),
                ("download, client, trace on", [binary, "get", url + "big.bin", "-", ca, "--trace"]),
                ("download, curl tool", ["curl", "-sS", "--cacert", ca, "-o", "/dev/null", url + "big.bin"]),
                ("upload, client", [binary, "put", url + "up1.bin", source, ca]),
                ("upload, client, trace on", [binary, "put", url + "up2.bin", source, ca, "--trace"]),
                ("upload, curl tool", ["curl", "-sS", "--cacert", ca, "-T", source, "-o", "/dev/null", url + "up3.bin"]),
            ]
            print(f"{size_mib} MiB over TLS from nginx on loopback")
            print(f"{'case':32} {'wall s':>8} {'MiB/s':>8} {'peak RSS MiB':>13}")
            for name, command in rows:
                # Each row in a fresh child so that peaks do not carry over.
                probe = ("import resource,subprocess,sys,time;s=time.monotonic();"
                         "subprocess.run(sys.argv[1:],check=True,stdout=subprocess.DEVNULL);"
                         "print(time.monotonic()-s, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
                out = subprocess.run([sys.executable, "-c", probe] + command, check=True,
                                     capture_output=True, text=True, env=env).stdout.split()
                wall, peak = float(out[0]), int(out[1]) / 1024
                print(f"{name:32} {wall:8.2f} {size_mib / wall:8.0f} {peak:13.1f}")
        finally:
            nginx.kill()
            nginx.wait()


if __name__ == "__main__":
    main()
