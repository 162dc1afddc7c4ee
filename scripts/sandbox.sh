# shellcheck shell=bash
# The local sandbox on loopback: the vCenter simulator, the fake Vault and the fake Pi-hole,
# all with TLS from a test CA made here. Sourced by scripts/demo and scripts/bench.
# Everything listens on 127.0.0.1 and stops when the sourcing script ends.

SANDBOX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SANDBOX_VAULT_TOKEN=sandbox-root-token
SANDBOX_PIHOLE_PASSWORD=sandbox-pihole-password

# Builds the simulator launcher offline from Debian's govmomi sources.
sandbox_build_vcsim() {
  local out=$SANDBOX_ROOT/build/testbed/vcsim
  mkdir -p "$(dirname "$out")"
  if [ ! -x "$out" ] || [ -n "$(find "$SANDBOX_ROOT/tests/testbed/vcsim" -newer "$out" -name '*.go')" ]; then
    # Go's own cache, shared with the test build; in the build tree where Go has none.
    local cache
    cache=$(go env GOCACHE 2>/dev/null) || cache=
    [[ $cache == /* ]] || cache=$SANDBOX_ROOT/build/go-cache
    (cd "$SANDBOX_ROOT/tests/testbed/vcsim" &&
      GOPATH=/usr/share/gocode GO111MODULE=off GOCACHE=$cache go build -o "$out" .)
  fi
  SANDBOX_VCSIM=$out
}

# Waits for "READY host:port" in a server's output file; prints the address.
sandbox_wait_ready() {
  local file=$1 name=$2 i
  for ((i = 0; i < 1200; i++)); do
    if grep -q '^READY ' "$file" 2>/dev/null; then
      sed -n 's/^READY //p' "$file" | head -n 1
      return 0
    fi
    sleep 0.1
  done
  echo "The sandbox's $name did not start; its errors:" >&2
  tail -n 20 "$file.err" >&2 || true
  return 1
}

# sandbox_start INVENTORY.json: starts the three servers and exports the environment that
# points vcsm at them (VAULT_ADDR, VAULT_TOKEN, VCENTER_HOST, PIHOLE_IP, SSL_CERT_FILE).
sandbox_start() {
  local inventory=$1
  sandbox_build_vcsim
  SANDBOX_DIR=$(mktemp -d /tmp/vcsm-sandbox.XXXXXX)
  trap sandbox_stop EXIT
  "$SANDBOX_ROOT/tests/testbed/make-certs" "$SANDBOX_DIR/certs" >"$SANDBOX_DIR/certs.log" 2>&1 ||
    { cat "$SANDBOX_DIR/certs.log" >&2; return 1; }
  local certs=$SANDBOX_DIR/certs
  # The servers read this pipe and exit when it closes, so nothing outlives the sandbox.
  mkfifo "$SANDBOX_DIR/hold"
  "$SANDBOX_VCSIM" -inventory "$inventory" -cert "$certs/server.pem" -key "$certs/server-key.pem" \
    <"$SANDBOX_DIR/hold" >"$SANDBOX_DIR/vcsim" 2>"$SANDBOX_DIR/vcsim.err" &
  /usr/bin/python3 "$SANDBOX_ROOT/tests/testbed/fake_vault.py" --cert "$certs/server.pem" \
    --key "$certs/server-key.pem" --token "$SANDBOX_VAULT_TOKEN" \
    <"$SANDBOX_DIR/hold" >"$SANDBOX_DIR/vault" 2>"$SANDBOX_DIR/vault.err" &
  /usr/bin/python3 "$SANDBOX_ROOT/tests/testbed/fake_pihole.py" --cert "$certs/server.pem" \
    --key "$certs/server-key.pem" --password "$SANDBOX_PIHOLE_PASSWORD" \
    <"$SANDBOX_DIR/hold" >"$SANDBOX_DIR/pihole" 2>"$SANDBOX_DIR/pihole.err" &
  exec {SANDBOX_HOLD_FD}>"$SANDBOX_DIR/hold"

  local vcenter vault pihole
  vcenter=$(sandbox_wait_ready "$SANDBOX_DIR/vcsim" "vCenter simulator")
  vault=$(sandbox_wait_ready "$SANDBOX_DIR/vault" "fake Vault")
  pihole=$(sandbox_wait_ready "$SANDBOX_DIR/pihole" "fake Pi-hole")

  local user password
  user=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("username","user"))' "$inventory")
  password=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("password","pass"))' "$inventory")
  sandbox_put_secret "https://$vault" "vmware/vcenter" \
    "$(/usr/bin/python3 -c 'import json,sys; print(json.dumps({"username": sys.argv[1], "password": sys.argv[2]}))' "$user" "$password")"
  sandbox_put_secret "https://$vault" "pihole" \
    "$(/usr/bin/python3 -c 'import json,sys; print(json.dumps({"password": sys.argv[1]}))' "$SANDBOX_PIHOLE_PASSWORD")"

  export SSL_CERT_FILE=$certs/ca.pem
  export VAULT_ADDR=https://$vault
  export VAULT_TOKEN=$SANDBOX_VAULT_TOKEN
  export VCENTER_HOST=$vcenter
  export PIHOLE_IP=$pihole
}

sandbox_put_secret() {
  curl -sS --fail --cacert "$SANDBOX_DIR/certs/ca.pem" -X PUT --data-binary "$3" \
    -H 'Content-Type: application/json' "$1/_testbed/secret/$2" >/dev/null
}

sandbox_stop() {
  # The braces keep 2>/dev/null to this line: on a bare exec it would silence the caller's
  # standard error for good.
  [ -n "${SANDBOX_HOLD_FD:-}" ] && { exec {SANDBOX_HOLD_FD}>&-; } 2>/dev/null
  SANDBOX_HOLD_FD=
  local pids
  pids=$(jobs -p)
  # shellcheck disable=SC2086 # one word per process id
  [ -n "$pids" ] && kill $pids 2>/dev/null && wait $pids 2>/dev/null
  [ -n "${SANDBOX_DIR:-}" ] && rm -rf "$SANDBOX_DIR"
  SANDBOX_DIR=
}
