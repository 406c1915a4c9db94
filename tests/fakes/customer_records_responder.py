#!/usr/bin/env python3
"""A stand-in for the outside customer-record service, standard library only.

    customer_records_responder.py FOLDER

Serves HTTPS on a loopback port chosen by the system with FOLDER/server.pem
(key and certificate) and writes "tls PORT" to FOLDER/ports once it
listens. Every POST must carry basic authentication for "clerk" with the
password in FOLDER/password (else 401 Unauthorized). Each request body is
appended to FOLDER/bodies.jsonl as one JSON line (path, content type and
body; never the credentials) and kept as FOLDER/body-N.xml.

Replies: the first file of FOLDER/queue (by name) is answered and removed:
a JSON object with "status", "reason" and "body". With an empty queue a
search gets one customer with one contact and a create gets customer 42.
Runs until killed.
"""
import base64
import http.server
import json
import os
import ssl
import sys
import threading

SEARCH_REPLY = """<customerSearchResponse>
  <result code="0">OK</result>
  <items>
    <customer>
      <company>Acme Ltd</company>
      <customerTypeId>100</customerTypeId>
      <enabled>true</enabled>
      <customerId>7</customerId>
      <customerTypeName>End user</customerTypeName>
      <contacts>
        <contact>
          <contactTypeId>1</contactTypeId>
          <firstName>Ada</firstName>
          <lastName>Byron</lastName>
          <email>ada@acme.test</email>
          <address1>1 Main Street</address1>
          <city>London</city>
          <country>United Kingdom</country>
          <zipCode>N1</zipCode>
          <password>never-read</password>
          <contactId>70</contactId>
        </contact>
      </contacts>
    </customer>
  </items>
</customerSearchResponse>
"""

CREATE_REPLY = """<createCustomerResponse>
  <result code="0">OK</result>
  <customerId>42</customerId>
</createCustomerResponse>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    folder = "."
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def reply(self, status, reason, body):
        data = body.encode("utf-8")
        self.send_response(status, reason)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def authorised(self):
        with open(os.path.join(self.folder, "password"), encoding="utf-8") as source:
            password = source.read()
        expected = "Basic " + base64.b64encode(("clerk:" + password).encode("utf-8")).decode("ascii")
        return self.headers.get("Authorization") == expected

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        with Handler.lock:
            with open(os.path.join(self.folder, "bodies.jsonl"), "a", encoding="utf-8") as log:
                log.write(json.dumps({"path": self.path,
                                      "contentType": self.headers.get("Content-Type", ""),
                                      "body": body}) + "\n")
            queue = os.path.join(self.folder, "queue")
            names = sorted(os.listdir(queue)) if os.path.isdir(queue) else []
            canned = None
            if names:
                path = os.path.join(queue, names[0])
                with open(path, encoding="utf-8") as source:
                    canned = json.load(source)
                os.remove(path)
        if not self.authorised():
            self.reply(401, "Unauthorized", "")
        elif canned is not None:
            self.reply(canned["status"], canned["reason"], canned["body"])
        elif body.startswith("<customerSearchRequest>"):
            self.reply(200, "OK", SEARCH_REPLY)
        elif body.startswith("<createCustomerRequest>"):
            self.reply(200, "OK", CREATE_REPLY)
        else:
            self.reply(400, "Unknown request", "")


def main():
    folder = sys.argv[1]
    Handler.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    ports = os.path.join(folder, "ports")
    with open(ports + ".new", "w", encoding="utf-8") as out:
        out.write("tls %d\n" % server.server_address[1])
    os.rename(ports + ".new", ports)
    server.serve_forever()


if __name__ == "__main__":
    main()
