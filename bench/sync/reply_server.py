"""Answers the sync's requests from prepared reply files, for the receiving bench.

CheckSync.php answers DO_SYNC; SyncTable.php with allowoutput=yes streams <replies>/<tablename>.json
(an empty list when there is none); any other request answers an empty body. Prints "READY <port>".
"""
import http.server
import os
import shutil
import sys
from urllib.parse import parse_qs, urlsplit


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_bytes(self, data):
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.send_bytes(b"DO_SYNC")

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        query = parse_qs(urlsplit(self.path).query)
        if query.get("allowoutput", [""])[0] != "yes":
            self.send_bytes(b"")
            return
        path = os.path.join(sys.argv[1], query["tablename"][0] + ".json")
        if not os.path.exists(path):
            self.send_bytes(b"[]")
            return
        self.send_response(200)
        self.send_header("Content-Length", str(os.path.getsize(path)))
        self.end_headers()
        with open(path, "rb") as f:
            shutil.copyfileobj(f, self.wfile, 1 << 20)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("READY", server.server_address[1], flush=True)
server.serve_forever()
