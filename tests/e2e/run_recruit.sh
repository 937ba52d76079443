#!/usr/bin/env bash
# One client plays a recruit phase against the reference server (a match filled with bots), then
# the army its page showed at the end of the turn is compared, slot by slot, with the player's
# army in the server's S2C_CHESS_STARTOFBATTLE.
# run_recruit.sh SERVER CLIENT SCRIPT CHECKER [SHOTS_DIR]
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; script="$3"; checker="$4"; shots="${5:-}"
work="$(mktemp -d)"
server_pid=""
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
start_server "$server" "$work" --seed 7 --match-window 1 --round-time 300 2>"$work/server.log"
cd "$work"
status=0
"$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 --port "$game_port" \
  --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" --account e2e-recruit --script "$script" \
  >"$work/client.log" 2>&1 || status=$?
if [ -n "$shots" ]; then mkdir -p "$shots"; cp "$work"/*.png "$shots"/ 2>/dev/null || true; fi
if [ "$status" -ne 0 ]; then
  cat "$work/client.log"; echo "the client's script failed ($status)" >&2; exit 1
fi
if grep -q '^Receive 100 ' "$work/client.log"; then
  grep '^Receive 100 ' "$work/client.log"; echo "the server refused a request" >&2; exit 1
fi
python3 "$checker" "$work/client.log"
