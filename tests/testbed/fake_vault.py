#!/usr/bin/python3
"""A fake HashiCorp Vault for tests: token look-up and KV version 2 reads on the mount "secret".

    fake_vault.py --cert C --key K --token T [--listen 127.0.0.1:0]

Controls (JSON): PUT /_testbed/secret/<path> (body: the fields; makes a new version),
POST /_testbed/delete/<path> (soft-deletes the latest version), POST /_testbed/token
{"token": ...} (accepts one more token), GET /_testbed/requests.
"""

import datetime
import threading
import urllib.parse
import uuid

import fakeserver

KV_PREFIX = "/v1/secret/data/"


def now_rfc3339():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%fZ")


def envelope(data):
    """The members that Vault puts around every answer."""
    return {
        "request_id": str(uuid.uuid4()),
        "lease_id": "",
        "renewable": False,
        "lease_duration": 0,
        "data": data,
        "wrap_info": None,
        "warnings": None,
        "auth": None,
    }


class Vault:
    def __init__(self, token):
        self.lock = threading.Lock()
        self.tokens = {token: str(uuid.uuid4())}  # token -> accessor
        self.secrets = {}  # path -> [version, ...], version 1 first
        self.requests = []

    # --- the Vault API ---

    def token_of(self, handler):
        token = handler.headers.get("X-Vault-Token")
        if token is None:
            auth = handler.headers.get("Authorization", "")
            if auth.startswith("Bearer "):
                token = auth[len("Bearer "):]
        return token

    def serve(self, handler, body):
        url = urllib.parse.urlsplit(handler.path)
        with self.lock:
            self.requests.append({"method": handler.command, "path": handler.path,
                                  "headers": dict(handler.headers.items())})
            token = self.token_of(handler)
            if token not in self.tokens:
                return handler.send_json(403, {"errors": ["permission denied"]})
            if url.path == "/v1/auth/token/lookup-self" and handler.command == "GET":
                return handler.send_json(200, envelope(self.lookup(token)))
            if url.path.startswith(KV_PREFIX) and handler.command == "GET":
                path = urllib.parse.unquote(url.path[len(KV_PREFIX):])
                query = urllib.parse.parse_qs(url.query)
                return self.read(handler, path, query.get("version", ["0"])[0])
            return handler.send_json(404, {"errors": [
                f"no handler for route \"{url.path[len('/v1/'):]}\". route entry not found."]})

    def lookup(self, token):
        return {
            "accessor": self.tokens[token],
            "creation_time": 1700000000,
            "creation_ttl": 0,
            "display_name": "token",
            "entity_id": "",
            "expire_time": None,
            "explicit_max_ttl": 0,
            "id": token,
            "meta": None,
            "num_uses": 0,
            "orphan": True,
            "path": "auth/token/create",
            "policies": ["root"],
            "ttl": 0,
            "type": "service",
        }

    def read(self, handler, path, version_text):
        versions = self.secrets.get(path)
        try:
            wanted = int(version_text)
        except ValueError:
            return handler.send_json(400, {"errors": ["invalid version"]})
        if not versions or wanted < 0 or wanted > len(versions):
            return handler.send_json(404, {"errors": []})
        number = wanted or len(versions)
        entry = versions[number - 1]
        metadata = {
            "created_time": entry["created_time"],
            "custom_metadata": None,
            "deletion_time": entry["deletion_time"],
            "destroyed": False,
            "version": number,
        }
        if entry["deletion_time"]:
            return handler.send_json(404, envelope({"data": None, "metadata": metadata}))
        return handler.send_json(200, dict(envelope({"data": entry["data"],
                                                     "metadata": metadata}),
                                           mount_type="kv"))

    # --- controls ---

    def control(self, handler, path, body):
        command = handler.command
        path = urllib.parse.unquote(path)
        with self.lock:
            if path.startswith("secret/") and command == "PUT":
                fields = fakeserver.loads_ordered(body)
                if not isinstance(fields, dict):
                    raise fakeserver.BadBody("the fields must be an object")
                versions = self.secrets.setdefault(path[len("secret/"):], [])
                versions.append({"data": fields, "created_time": now_rfc3339(),
                                 "deletion_time": ""})
                return handler.send_json(200, {"version": len(versions)})
            if path.startswith("delete/") and command == "POST":
                versions = self.secrets.get(path[len("delete/"):])
                if not versions:
                    return handler.send_json(404, {"error": "no such secret"})
                versions[-1]["deletion_time"] = now_rfc3339()
                return handler.send_json(200, {"version": len(versions)})
            if path == "token" and command == "POST":
                request = fakeserver.loads_ordered(body)
                token = request.get("token") if isinstance(request, dict) else None
                if not isinstance(token, str):
                    raise fakeserver.BadBody('expected {"token": "..."}')
                self.tokens.setdefault(token, str(uuid.uuid4()))
                return handler.send_json(200, {})
            if path == "requests" and command == "GET":
                return handler.send_json(200, self.requests)
        handler.send_json(404, {"error": "no such control"})


def main():
    parser = fakeserver.common_arguments("A fake Vault (token look-up, KV version 2 reads).")
    parser.add_argument("--token", required=True, help="a token that Vault accepts")
    args = parser.parse_args()
    fakeserver.run(args, Vault(args.token))


if __name__ == "__main__":
    main()
