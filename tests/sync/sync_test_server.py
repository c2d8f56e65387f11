#!/usr/bin/python3
"""A sync server for the tests, written from the protocol the client speaks.

GET  /CheckSync.php?orgid=..&name=..&un=..&pw=..&udid=..&cd=..&action=TEST  -> the login answer
POST /SyncTable.php?id=ORG&tablename=NAME&allowoutput=yes|no, body json=[{...},...]
     stores each record per organisation, table and idv, the newer update winning; with
     allowoutput=yes answers with every stored record of the table, all values as strings.
GET  /_control?key=value..  sets faults and answers (see State below).

Every request is appended raw to the log file as one JSON line. Prints "PORT n" once listening.
"""
import argparse
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, HTTPServer
from urllib.parse import parse_qs, urlsplit


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.tables = {}  # (org, table) -> {idv: record}
        self.login_answer = "DO_SYNC"
        self.fail_next = 0  # answer status 500 to this many requests
        # html, noclose, truncate, brace, intupdate, htmlafter, closers, objectid, listupdate, hugeid,
        # nulls, nullfield, wideorgid: applied to the next yes-reply
        self.reply_fault = ""
        self.stall_next = 0  # send half of this many table answers, then nothing more
        self.trickle_seconds = 0.0  # spread the next yes-reply over this many seconds
        self.redirect_next = False  # answer the next request with a redirect elsewhere
        self.log_path = None


STATE = State()


def as_text(value):
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        return repr(value)
    return str(value)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {
            "method": self.command,
            "target": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
        }
        with open(STATE.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def answer(self, status, text, content_type="text/html", stall=False, trickle=0.0):
        data = text.encode("latin-1")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if stall:
            # Half the body, then silence until the client gives up and closes the connection.
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            try:
                while self.connection.recv(4096):
                    pass
            except OSError:
                pass
            self.close_connection = True
            return
        if trickle > 0:
            pieces = 10
            step = max(1, -(-len(data) // pieces))
            for at in range(0, len(data), step):
                self.wfile.write(data[at : at + step])
                self.wfile.flush()
                time.sleep(trickle / pieces)
            return
        self.wfile.write(data)

    def do_GET(self):
        parts = urlsplit(self.path)
        query = parse_qs(parts.query, keep_blank_values=True)
        if parts.path == "/_control":
            with STATE.lock:
                if "login" in query:
                    STATE.login_answer = query["login"][0]
                if "fail" in query:
                    STATE.fail_next = int(query["fail"][0])
                if "fault" in query:
                    STATE.reply_fault = query["fault"][0]
                if "stall" in query:
                    STATE.stall_next = int(query["stall"][0])
                if "trickle" in query:
                    STATE.trickle_seconds = float(query["trickle"][0])
                if "redirect" in query:
                    STATE.redirect_next = True
                if "clear" in query:
                    STATE.tables.clear()
            self.answer(200, "OK")
            return
        self.record(b"")
        if self.take_failure():
            return
        if parts.path.endswith("/CheckSync.php"):
            self.answer(200, STATE.login_answer)
        else:
            self.answer(404, "not found")

    def take_failure(self):
        with STATE.lock:
            redirect, STATE.redirect_next = STATE.redirect_next, False
        if redirect:
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:1/stolen")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return True
        with STATE.lock:
            if STATE.fail_next > 0:
                STATE.fail_next -= 1
                fail = True
            else:
                fail = False
        if fail:
            self.answer(500, "<html><body>Internal Server Error</body></html>")
        return fail

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.record(body)
        if self.take_failure():
            return
        parts = urlsplit(self.path)
        if not parts.path.endswith("/SyncTable.php"):
            self.answer(404, "not found")
            return
        query = parse_qs(parts.query, keep_blank_values=True)
        org = query["id"][0]
        table = query["tablename"][0]
        allow = query["allowoutput"][0]
        text = body.decode("latin-1")
        if not text.startswith("json="):
            self.answer(400, "no json")
            return
        records = json.loads(text[5:])
        with STATE.lock:
            stored = STATE.tables.setdefault((org, table), {})
            for rec in records:
                idv = int(float(rec["idv"]))
                update = float(rec["update"])
                old = stored.get(idv)
                if old is None or update > float(old["update"]):
                    stored[idv] = {k: as_text(v) for k, v in rec.items()}
            stall = STATE.stall_next > 0
            if stall:
                STATE.stall_next -= 1
            if allow != "yes":
                self.answer(200, "", stall=stall)
                return
            out = [dict(r) for r in stored.values()]
            fault, STATE.reply_fault = STATE.reply_fault, ""
            trickle, STATE.trickle_seconds = STATE.trickle_seconds, 0.0
        if fault == "html":
            self.answer(200, "<html><body>Warning: mysql error</body></html>")
            return
        if fault == "intupdate":
            for r in out:
                r["update"] = int(float(r["update"]))
        if fault == "brace" and out:
            first = next(k for k in out[0] if k not in ("idv", "update", "deletedx"))
            out[0][first] = "x}y"
        # Values of the wrong kind in the last record (objectid, listupdate, hugeid, nulls), one too wide
        # for its field there (wideorgid), or a null
        # in a plain field of the first (nullfield).
        if fault == "objectid" and out:
            out[-1]["idv"] = {"x": 1}
            out[-1]["update"] = True
        if fault == "listupdate" and out:
            out[-1]["update"] = [1, 2]
        if fault == "hugeid" and out:
            out[-1]["idv"] = "1e400"
        if fault == "wideorgid" and out:
            out[-1]["orgid"] = "123456789012345678"
        if fault == "nulls" and out:
            out[-1] = {k: (v if k == "idv" else None) for k, v in out[-1].items()}
        if fault == "nullfield" and out:
            first = next(k for k in out[0] if k not in ("idv", "update", "deletedx"))
            out[0][first] = None
        reply = json.dumps(out, separators=(",", ":"))
        if fault == "noclose":
            reply = reply[:-1]
        if fault == "htmlafter":
            # A whole list, then the error page a failing script writes after it.
            reply += "\n<br />\n<b>Fatal error</b>: Allowed memory size exhausted in <b>sync.php</b>\n"
        if fault == "closers":
            reply += "]]"
        if fault == "truncate":
            # Cut in the middle and closed as a list, as a proxy that gives up might leave it.
            reply = reply[: len(reply) // 2] + "]"
        self.answer(200, reply, "application/json", stall=stall, trickle=trickle)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    STATE.log_path = args.log
    open(args.log, "w").close()
    server = HTTPServer(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
