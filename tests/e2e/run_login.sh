#!/usr/bin/env bash
# The client against the reference server on loopback, on free ports, with fresh data folders.
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; script="$3"; shift 3  # the rest go to the client
work="$(mktemp -d)"
server_pid=""
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
start_server "$server" "$work"
cd "$work"
"$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 --port "$game_port" \
  --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" --script "$script" "$@"
test -s "$work/after_login.png"
