#!/usr/bin/python3
"""A fake Pi-hole 6 API for tests: log-in and log-out, the configuration document.

    fake_pihole.py --cert C --key K --password P [--listen 127.0.0.1:0]

Controls (JSON): PUT /_testbed/config (the whole {"config": ...} document), GET /_testbed/config,
GET /_testbed/requests, POST /_testbed/fail-next {"method","path","status","body"},
GET /_testbed/sessions, POST /_testbed/patch-after-read {"config": ...} (applied like a PATCH
right after the next configuration read is answered: another admin's change).
"""

import base64
import copy
import ipaddress
import os
import re
import threading
import time
import urllib.parse

import fakeserver

SESSION_SECONDS = 1800
DEFAULT_MAX_SESSIONS = 16

DEFAULT_CONFIG = {
    "config": {
        "dns": {
            "upstreams": ["9.9.9.9", "149.112.112.112"],
            "CNAMEdeepInspect": True,
            "blockESNI": True,
            "EDNS0ECS": True,
            "ignoreLocalhost": False,
            "showDNSSEC": True,
            "analyzeOnlyAandAAAA": False,
            "piholePTR": "PI.HOLE",
            "replyWhenBusy": "ALLOW",
            "blockTTL": 2,
            "hosts": [
                "192.168.10.2 nas.lab.internal",
                "192.168.10.3 printer.lab.internal",
            ],
            "domainNeeded": False,
            "expandHosts": False,
            "domain": "lan",
            "bogusPriv": True,
            "dnssec": False,
            "interface": "",
            "hostRecord": "",
            "listeningMode": "LOCAL",
            "queryLogging": True,
            "cnameRecords": ["files,nas.lab.internal"],
            "port": 53,
            "revServers": [],
            "cache": {"size": 10000, "optimizer": 3600, "upstreamBlockedTTL": 86400},
            "blocking": {"active": True, "mode": "NULL", "edns": "TEXT"},
            "rateLimit": {"count": 1000, "interval": 60},
        },
        "dhcp": {
            "active": False,
            "start": "",
            "end": "",
            "router": "",
            "netmask": "",
            "leaseTime": "",
            "ipv6": False,
            "rapidCommit": False,
            "hosts": [],
        },
        "resolver": {
            "resolveIPv4": True,
            "resolveIPv6": True,
            "networkNames": True,
            "refreshNames": "IPV4_ONLY",
        },
        "database": {
            "DBimport": True,
            "maxDBdays": 91,
            "DBinterval": 60,
            "useWAL": True,
            "network": {"parseARPcache": True, "expire": 91},
        },
        "webserver": {
            "domain": "pi.hole",
            "acl": "",
            "port": "80o,443os,[::]:80o,[::]:443os",
            "threads": 50,
            "headers": ["X-DNS-Prefetch-Control: off", "X-Frame-Options: DENY"],
            "serve_all": False,
            "session": {"timeout": SESSION_SECONDS, "restore": True},
            "tls": {"cert": "/etc/pihole/tls.pem"},
            "paths": {"webroot": "/var/www/html", "webhome": "/admin/", "prefix": ""},
            "interface": {"boxed": True, "theme": "default-auto"},
            "api": {
                "max_sessions": DEFAULT_MAX_SESSIONS,
                "prettyJSON": False,
                "pwhash": "",
                "password": "********",
                "app_sudo": False,
                "excludeClients": [],
                "excludeDomains": [],
                "maxHistory": 86400,
                "temp": {"limit": 60.0, "unit": "C"},
            },
        },
        "misc": {
            "privacylevel": 0,
            "delay_startup": 0,
            "nice": -10,
            "etc_dnsmasq_d": False,
            "dnsmasq_lines": [],
            "readOnly": False,
            "check": {"load": True, "shmem": 90, "disk": 90},
        },
    }
}

HOSTNAME_LABEL = re.compile(r"^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$")


def error(key, message, hint=None):
    return {"error": {"key": key, "message": message, "hint": hint}}


def kind_of(value):
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    if isinstance(value, str):
        return "string"
    if isinstance(value, list):
        return "array"
    if isinstance(value, dict):
        return "object"
    return "null"


def valid_hostname(name):
    return len(name) <= 253 and all(HOSTNAME_LABEL.match(label) for label in name.split("."))


def host_entry_problem(entry):
    """Why a dns.hosts entry ("IP HOST [HOST...]") is invalid, or None."""
    if not isinstance(entry, str):
        return "not a string"
    fields = entry.split()
    if not fields:
        return 'invalid IP address ("")'
    try:
        ipaddress.ip_address(fields[0])
    except ValueError:
        return f'invalid IP address ("{fields[0]}")'
    if len(fields) < 2:
        return 'invalid hostname ("")'
    for name in fields[1:]:
        if not valid_hostname(name):
            return f'invalid hostname ("{name}")'
    return None


def merge(target, patch, prefix, problems):
    """Applies the members of `patch` that `target` knows, recursively; arrays are replaced
    whole. Members that the configuration lacks are ignored, as Pi-hole does."""
    for key, value in patch.items():
        if key not in target:
            continue
        path = f"{prefix}.{key}" if prefix else key
        current = target[key]
        if isinstance(current, dict) and isinstance(value, dict):
            merge(current, value, path, problems)
            continue
        if current is not None and kind_of(value) != kind_of(current):
            problems.append(f"{path}: not of type {kind_of(current)}")
            continue
        if path == "dns.hosts":
            for index, entry in enumerate(value):
                problem = host_entry_problem(entry)
                if problem:
                    problems.append(f"dns.hosts[{index}]: {problem}")
                    break
        target[key] = value


def new_token():
    return base64.b64encode(os.urandom(16)).decode("ascii")


def cookies_of(handler):
    jar = {}
    for header in handler.headers.get_all("Cookie") or []:
        for part in header.split(";"):
            name, sep, value = part.strip().partition("=")
            if sep and name not in jar:
                jar[name] = value
    return jar


class Pihole:
    def __init__(self, password):
        self.lock = threading.Lock()
        self.password = password
        self.config = copy.deepcopy(DEFAULT_CONFIG)
        self.sessions = {}  # sid -> {"csrf", "expires"}
        self.requests = []
        self.failures = []  # queued {"method","path","status","body"}
        self.after_read = []  # queued {"config": ...} patches

    # --- sessions ---

    def open_sessions(self):
        now = time.monotonic()
        self.sessions = {sid: s for sid, s in self.sessions.items() if s["expires"] > now}
        return len(self.sessions)

    def max_sessions(self):
        value = self.config["config"].get("webserver", {}).get("api", {}).get("max_sessions")
        return value if isinstance(value, int) and not isinstance(value, bool) \
            else DEFAULT_MAX_SESSIONS

    def session_of(self, handler):
        """The sid of an open session named by the cookie, with a matching CSRF token."""
        self.open_sessions()
        sid = cookies_of(handler).get("sid")
        session = self.sessions.get(sid)
        if session is None or handler.headers.get("X-CSRF-Token") != session["csrf"]:
            return None
        session["expires"] = time.monotonic() + SESSION_SECONDS
        return sid

    # --- the Pi-hole API ---

    def serve(self, handler, body):
        clock = fakeserver.Clock()
        path = urllib.parse.urlsplit(handler.path).path
        method = handler.command

        def answer(status, value, headers=()):
            if isinstance(value, dict):
                value = dict(value, took=clock.took())
            handler.send_json(status, value, headers)

        with self.lock:
            self.requests.append({
                "method": method,
                "path": handler.path,
                "headers": [[name, value] for name, value in handler.headers.items()],
                "body": body.decode("utf-8", errors="replace"),
            })
            for failure in self.failures:
                if failure["method"] == method and failure["path"] == path:
                    self.failures.remove(failure)
                    reply = failure.get("body")
                    if isinstance(reply, str):
                        return handler.send(failure["status"], reply.encode("utf-8"),
                                            content_type="text/plain")
                    return handler.send_json(failure["status"], reply)

            if path == "/api/auth" and method == "POST":
                return self.login(body, answer)
            if path == "/api/auth" and method == "DELETE":
                if self.session_of(handler) is None:
                    return answer(401, error("unauthorized", "Unauthorized"))
                del self.sessions[cookies_of(handler)["sid"]]
                return handler.send(204, headers=[("Set-Cookie",
                                                   "sid=deleted; Path=/; Max-Age=-1")])
            if path == "/api/config" and method in ("GET", "PATCH"):
                if self.session_of(handler) is None:
                    return answer(401, error("unauthorized", "Unauthorized"))
                if method == "GET":
                    answer(200, self.config)
                    if self.after_read:
                        problems = []
                        merge(self.config["config"], self.after_read.pop(0)["config"], "",
                              problems)
                    return None
                return self.patch(body, answer)
            if path in ("/api/auth", "/api/config"):
                return answer(405, error("method_not_allowed", "Method not allowed"))
            return answer(404, error("not_found", "Not found", path))

    def login(self, body, answer):
        try:
            request = fakeserver.loads_ordered(body)
        except ValueError:
            return answer(400, error("bad_request",
                                     "Invalid request body data (no valid JSON)"))
        password = request.get("password") if isinstance(request, dict) else None
        if not isinstance(password, str):
            return answer(400, error("bad_request", "No password found in JSON payload"))
        if password != self.password:
            return answer(401, {"session": {"valid": False, "totp": False, "sid": None,
                                            "validity": -1,
                                            "message": "password incorrect"}},
                          [("Set-Cookie", "sid=deleted; Path=/; Max-Age=-1")])
        if self.open_sessions() >= self.max_sessions():
            return answer(429, error("api_seats_exceeded", "API seats exceeded",
                                     "increase webserver.api.max_sessions"))
        sid, csrf = new_token(), new_token()
        self.sessions[sid] = {"csrf": csrf, "expires": time.monotonic() + SESSION_SECONDS}
        return answer(200, {"session": {"valid": True, "totp": False, "sid": sid,
                                        "csrf": csrf, "validity": SESSION_SECONDS,
                                        "message": "password correct"}},
                      [("Set-Cookie", f"sid={sid}; SameSite=Lax; Path=/; "
                                      f"Max-Age={SESSION_SECONDS}; HttpOnly")])

    def patch(self, body, answer):
        try:
            request = fakeserver.loads_ordered(body)
        except ValueError:
            return answer(400, error("bad_request",
                                     "Invalid request body data (no valid JSON)"))
        if not isinstance(request, dict) or not isinstance(request.get("config"), dict):
            return answer(400, error("body_error", 'No "config" object in body data'))
        updated = copy.deepcopy(self.config)
        problems = []
        merge(updated["config"], request["config"], "", problems)
        if problems:
            return answer(400, error("bad_request", "Config item is invalid", problems[0]))
        self.config = updated
        return answer(200, self.config)

    # --- controls ---

    def control(self, handler, path, body):
        command = handler.command
        with self.lock:
            if path == "config" and command == "PUT":
                document = fakeserver.loads_ordered(body)
                if not isinstance(document, dict) or not isinstance(document.get("config"), dict):
                    raise fakeserver.BadBody('expected {"config": {...}}')
                self.config = {"config": document["config"]}
                return handler.send_json(200, self.config)
            if path == "config" and command == "GET":
                return handler.send_json(200, self.config)
            if path == "requests" and command == "GET":
                return handler.send_json(200, self.requests)
            if path == "sessions" and command == "GET":
                return handler.send_json(200, {"open": self.open_sessions()})
            if path == "patch-after-read" and command == "POST":
                patch = fakeserver.loads_ordered(body)
                if not isinstance(patch, dict) or not isinstance(patch.get("config"), dict):
                    raise fakeserver.BadBody('expected {"config": {...}}')
                self.after_read.append(patch)
                return handler.send_json(200, {})
            if path == "fail-next" and command == "POST":
                failure = fakeserver.loads_ordered(body)
                if not isinstance(failure, dict) or not isinstance(failure.get("method"), str) \
                        or not isinstance(failure.get("path"), str) \
                        or not isinstance(failure.get("status"), int):
                    raise fakeserver.BadBody('expected {"method","path","status","body"}')
                failure["method"] = failure["method"].upper()
                self.failures.append(failure)
                return handler.send_json(200, {})
        handler.send_json(404, {"error": "no such control"})


def main():
    parser = fakeserver.common_arguments("A fake Pi-hole 6 API (log-in, configuration).")
    parser.add_argument("--password", required=True, help="the admin password")
    args = parser.parse_args()
    fakeserver.run(args, Pihole(args.password))


if __name__ == "__main__":
    main()
