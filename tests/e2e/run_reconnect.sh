#!/usr/bin/env bash
# The client against the reference server on loopback; the server drops the player through its
# admin endpoint once the client has entered the game.
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; script="$3"; account=e2e-dropped
work="$(mktemp -d)"
server_pid=""; client_pid=""
cleanup() {
  for pid in $client_pid $server_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
start_server "$server" "$work" --admin
cd "$work"
"$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 --port "$game_port" \
  --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --account "$account" --script "$script" \
  >"$work/client.log" 2>&1 &
client_pid=$!
entered=0
for _ in $(seq 1 1200); do
  if grep -q 'S2C_ENTER_GAME : 1' "$work/client.log"; then entered=1; break; fi
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.05
done
if [ "$entered" -ne 1 ]; then cat "$work/client.log" >&2; echo "the client never entered the game" >&2; exit 1; fi
# A body length of 0: the listener waits for one on a POST.
curl -fsS -d "" "http://127.0.0.1:$http_port/admin/drop?account=$account" >/dev/null
status=0
wait "$client_pid" || status=$?
client_pid=""
cat "$work/client.log"
[ "$status" -eq 0 ] || { echo "the client's script failed ($status)" >&2; exit "$status"; }
test -s "$work/reconnecting.png"
