#!/usr/bin/env bash
# The client against the reference server on loopback, on free ports, with fresh data folders.
set -euo pipefail
server="$1"; client="$2"; script="$3"; shift 3  # the rest go to the client
work="$(mktemp -d)"
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
"$server" --host 127.0.0.1 --game-port 0 --http-port 0 --data-dir "$work/server" >"$work/ready" &
server_pid=$!
for _ in $(seq 1 200); do
  grep -q '^pawarena-server ready' "$work/ready" && break
  kill -0 "$server_pid" 2>/dev/null || { echo "the server did not start" >&2; exit 1; }
  sleep 0.05
done
read -r _ _ _ game_port _ http_port <"$work/ready"
cd "$work"
"$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 --port "$game_port" \
  --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --script "$script" "$@"
test -s "$work/after_login.png"
