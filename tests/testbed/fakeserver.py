"""Shared plumbing of the fake peers: TLS on loopback, HTTP/1.1 keep-alive, JSON answers,
the READY line, and an orderly exit on SIGTERM or when standard input reaches its end.

Standard library only; run with /usr/bin/python3.
"""

import argparse
import http.server
import ipaddress
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time

CONTROL_PREFIX = "/_testbed/"


def json_bytes(value):
    return json.dumps(value, separators=(",", ":")).encode("utf-8")


def loads_ordered(raw):
    """Parses JSON text; member order is kept (Python dicts keep insertion order)."""
    if isinstance(raw, (bytes, bytearray)):
        raw = raw.decode("utf-8")
    return json.loads(raw)


class BadBody(Exception):
    """The request body is not what the endpoint takes."""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "fake"
    sys_version = ""
    # An idle keep-alive connection is dropped after this many seconds.
    timeout = 120
    # Headers and body go out in two writes; with Nagle on, the body waits for the client's
    # delayed ACK, 40 ms per exchange.
    disable_nagle_algorithm = True

    def setup(self):
        super().setup()
        # The handshake runs here, in the connection's own thread, so that a client that
        # stalls or refuses our certificate cannot hold up the accept loop.
        self.request.do_handshake()

    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    # Trailers end with an empty line.
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send(self, status, body=b"", content_type="application/json; charset=utf-8",
             headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if body or status not in (204, 304):
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def send_json(self, status, value, headers=()):
        self.send(status, json_bytes(value), headers=headers)

    def dispatch(self):
        body = self.read_body()
        path = self.path
        if not path.startswith(CONTROL_PREFIX):
            return self.server.app.serve(self, body)
        try:
            self.server.app.control(self, path[len(CONTROL_PREFIX):], body)
        except (BadBody, ValueError) as e:
            self.send_json(400, {"error": str(e)})

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = dispatch


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, family, app):
        self.address_family = family
        self.app = app
        super().__init__(address, Handler)

    def handle_error(self, request, client_address):
        # A client that drops the connection or refuses the certificate is not our fault;
        # one line is enough.
        err = sys.exc_info()[1]
        print(f"connection error: {type(err).__name__}: {err}", file=sys.stderr, flush=True)


def parse_listen(text):
    host, _, port = text.rpartition(":")
    host = host.strip("[]")
    if not ipaddress.ip_address(host).is_loopback:
        raise SystemExit(f"refusing to listen on a non-loopback address: {host}")
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    return host, int(port), family


def common_arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--cert", required=True, help="server certificate (PEM)")
    parser.add_argument("--key", required=True, help="server key (PEM)")
    parser.add_argument("--listen", default="127.0.0.1:0", help="loopback address and port")
    return parser


def run(args, app):
    """Serves `app` until SIGTERM or the end of standard input."""
    host, port, family = parse_listen(args.listen)
    server = Server((host, port), family, app)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    shown = f"[{host}]" if family == socket.AF_INET6 else host
    print(f"READY {shown}:{server.server_address[1]}", flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())

    def watch_stdin():
        # The raw descriptor: a buffered reader would hold its lock while blocked.
        while os.read(0, 65536):
            pass
        stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Thread(target=server.serve_forever, args=(0.1,), daemon=True).start()
    while not stop.wait(0.2):
        pass
    server.shutdown()
    server.server_close()
    sys.stdout.flush()
    sys.stderr.flush()
    # Skips interpreter finalisation, which would wait on the threads still blocked in reads.
    os._exit(0)


class Clock:
    """Elapsed seconds of one request, for Pi-hole's "took" member."""

    def __init__(self):
        self.start = time.monotonic()

    def took(self):
        return round(time.monotonic() - self.start, 6)
