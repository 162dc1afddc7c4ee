"""A small HTTPS server on 127.0.0.1 for the HTTP client's tests.

usage: echo_server.py CERT KEY
Prints "READY localhost:<port>" once it listens; ends when standard input closes.
  /echo          answers {"method", "path", "headers": {lower-case name: value}, "body"}
  /set-cookie    sets the cookie session=abc123 and answers {}
  /hang          never answers
  /body?size=N&encoding=gzip|identity
                 answers N bytes of "a", gzip-compressed on the wire when asked (a gzip bomb
                 when N is large: 64 MiB travel as about 64 KiB)
  /trickle?size=N&interval=S[&chunk=C][&delay=D]
                 waits D seconds (default 0) before the answer, then answers N bytes of "a",
                 C (default 1) every S seconds
  /long-header   answers with a 4 MB header line
"""

import http.server
import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import zlib


def gzipped_run(size):
    """`size` bytes of "a" in gzip format, compressed a piece at a time to keep memory small."""
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    piece = b"a" * (1 << 20)
    parts = []
    while size > 0:
        parts.append(packer.compress(piece[:size]))
        size -= min(size, len(piece))
    parts.append(packer.flush())
    return b"".join(parts)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        # Headers and body go out as two writes; without this Nagle holds the second.
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, format, *args):  # noqa: A002
        pass

    def answer(self, status, document, extra_headers=()):
        self.send_raw(json.dumps(document).encode(), extra_headers, status, "application/json")

    def send_raw(self, data, extra_headers=(), status=200, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        path, _, query = self.path.partition("?")
        params = {name: values[0] for name, values in urllib.parse.parse_qs(query).items()}
        if path == "/hang":
            time.sleep(3600)
        elif path == "/body":
            size = int(params["size"])
            if params.get("encoding") == "gzip":
                self.send_raw(gzipped_run(size), [("Content-Encoding", "gzip")])
            else:
                self.send_raw(b"a" * size)
        elif path == "/trickle":
            size, interval = int(params["size"]), float(params["interval"])
            chunk = int(params.get("chunk", 1))
            time.sleep(float(params.get("delay", 0)))
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.flush()
            while size > 0:
                time.sleep(interval)
                self.wfile.write(b"a" * min(chunk, size))
                self.wfile.flush()
                size -= min(chunk, size)
        elif path == "/long-header":
            self.send_raw(b"{}", [("X-Long", "x" * 4_000_000)])
        elif self.path == "/set-cookie":
            self.answer(200, {}, [("Set-Cookie", "session=abc123; Path=/; HttpOnly")])
        else:
            headers = {name.lower(): value for name, value in self.headers.items()}
            self.answer(200, {"method": self.command, "path": self.path,
                              "headers": headers, "body": body})

    do_GET = do_POST = do_PATCH = do_DELETE = do_PUT = handle_any


def main():
    cert, key = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    # A client that gives up on an answer (as the size and time limits make it do) is not
    # worth a trace on standard error.
    server.handle_error = lambda request, client_address: None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"READY localhost:{server.server_address[1]}", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
