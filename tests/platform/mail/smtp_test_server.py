"""A local SMTP server for the mail tests (aiosmtpd).

Listens on 127.0.0.1 on a free port and prints "READY <port>" once it accepts connections. Every
message received is written to <outdir>/<n>.eml with <n>.json beside it (envelope, whether the client
logged in). Each AUTH command the client sends is counted in <outdir>/auth.log.
"""
import argparse
import asyncio
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


class Recorder:
    def __init__(self, outdir, refused, stall_after_data, close_after_data):
        self.outdir = outdir
        self.refused = set(refused)
        self.stall_after_data = stall_after_data
        self.close_after_data = close_after_data
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refused:
            return "550 5.1.1 No such mailbox here: " + address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "authenticated": bool(session.authenticated),
                       "tls": session.ssl is not None}, f)
        if self.close_after_data:
            # The message is kept, and the connection closed without a word.
            server.transport.close()
            await asyncio.sleep(3600)
        if self.stall_after_data:
            # The message is kept, the client never hears so.
            await asyncio.sleep(3600)
        return "250 Message accepted"


class RecordingSMTP(SMTP):
    async def smtp_AUTH(self, arg):
        with open(os.path.join(self.event_handler.outdir, "auth.log"), "a") as f:
            f.write("AUTH\n")
        return await super().smtp_AUTH(arg)


def main():
    # Refused handshakes are what some tests want; keep the test output quiet.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--login", help="user:password the server accepts")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--stall-after-data", action="store_true")
    parser.add_argument("--close-after-data", action="store_true")
    args = parser.parse_args()

    handler = Recorder(args.outdir, args.refuse, args.stall_after_data, args.close_after_data)
    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        user, password = (args.login or ":").split(":", 1)
        ok = (auth_data.login.decode() == user and auth_data.password.decode() == password)
        # handled=False lets the server answer a refusal at once instead of leaving the client waiting.
        return AuthResult(success=ok, handled=False)

    def factory():
        return RecordingSMTP(handler, hostname="mail.test", tls_context=tls,
                             authenticator=authenticator if args.login else None,
                             auth_require_tls=False, auth_required=False,
                             enable_SMTPUTF8=True, decode_data=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, args.host, 0))
    port = server.sockets[0].getsockname()[1]
    print("READY", port, flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
