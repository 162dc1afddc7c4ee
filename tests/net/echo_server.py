"""A small HTTPS server on 127.0.0.1 for the HTTP client's tests.

usage: echo_server.py CERT KEY
Prints "READY <port>" once it listens; ends when standard input closes.
  /echo          answers {"method", "path", "headers": {lower-case name: value}, "body"}
  /set-cookie    sets the cookie session=abc123 and answers {}
  /hang          never answers
"""

import http.server
import json
import socket
import ssl
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        # Headers and body go out as two writes; without this Nagle holds the second.
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, format, *args):  # noqa: A002
        pass

    def answer(self, status, document, extra_headers=()):
        data = json.dumps(document).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        if self.path == "/hang":
            time.sleep(3600)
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
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("READY", server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
