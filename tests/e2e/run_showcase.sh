#!/usr/bin/env bash
# The recruit page against a scripted game server (showcase_server.py) for its screenshots; the
# reference server serves only the configuration file. Copies the shots to SHOTS_DIR if given.
# run_showcase.sh SERVER CLIENT WIRE SCRIPT [SHOTS_DIR]
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; wire="$3"; script="$4"; shots="${5:-}"
work="$(mktemp -d)"
server_pid=""; showcase_pid=""
trap 'kill $showcase_pid $server_pid 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
start_server "$server" "$work" 2>"$work/server.log"
python3 "$(dirname "$0")/showcase_server.py" "$wire" "$work/showcase_port" &
showcase_pid=$!
await "$showcase_pid" test -s "$work/showcase_port" || { echo "the showcase server did not start" >&2; exit 1; }
cd "$work"
status=0
"$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 --port "$(cat "$work/showcase_port")" \
  --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" --account showcase --script "$script" \
  >"$work/client.log" 2>&1 || status=$?
if [ -n "$shots" ]; then mkdir -p "$shots"; cp "$work"/*.png "$shots"/ 2>/dev/null || true; fi
[ "$status" -eq 0 ] || { cat "$work/client.log"; echo "the client's script failed ($status)" >&2; exit 1; }
