#!/usr/bin/env bash
# Two clients against one reference server in one arena match, on loopback, with fresh data
# folders. Both start at once; the second waits on its main page until the first has written
# first_waiting.png, i.e. is alone on the match panel, so it joins the same match well inside
# the window however slowly the machine boots them.
#   join:   both play the script to its end; the server starts the game with both of them.
#   cancel: the second leaves the match and stays connected in the lobby until the first has
#           entered its game alone; then the runner stops it.
# run_match.sh SERVER CLIENT join|cancel FIRST_SCRIPT SECOND_SCRIPT PLAYERS [server options]
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; mode="$3"; first_script="$4"; second_script="$5"; players="$6"; shift 6
work="$(mktemp -d)"
server_pid=""; first_pid=""; second_pid=""
cleanup() {
  for pid in $first_pid $second_pid $server_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  for log in first second; do [ -f "$work/$log.log" ] && { echo "== $log client"; cat "$work/$log.log"; }; done
  echo "== server"; cat "$work/server.log"
  echo "$1" >&2
  exit 1
}
start_server "$server" "$work" "$@" 2>"$work/server.log"
cd "$work"
start_client() {  # NAME SCRIPT
  "$client" --headless --fixed-dt 0.016 --data-dir "$work/$1" --server 127.0.0.1 --port "$game_port" \
    --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" --account "e2e-$1" --script "$2" \
    >"$work/$1.log" 2>&1 &
}
start_client first "$first_script"
first_pid=$!
start_client second "$second_script"
second_pid=$!

status=0
wait "$first_pid" || status=$?
first_pid=""
[ "$status" -eq 0 ] || fail "the first client's script failed ($status)"
if [ "$mode" = cancel ]; then
  # Still connected: the count the first one saw drop came from the cancel, not from a drop.
  grep -q '^pawarena stopped' "$work/second.log" && fail "the second client stopped (its script failed or ended) before the first entered its game"
  kill "$second_pid"
  wait "$second_pid" 2>/dev/null || true
  second_pid=""
  [ "$(grep -c '^send cmd   001211$' "$work/second.log")" -eq 1 ] || fail "the second client did not send exactly one C2S_MATCH_CANCEL"
  grep -q 'S2C_ENTER_CHESS' "$work/second.log" && fail "the second client entered the game after its cancel"
  grep -q '^Receive 100 ' "$work/second.log" && fail "the server refused a request of the second client"
else
  wait "$second_pid" || status=$?
  second_pid=""
  [ "$status" -eq 0 ] || fail "the second client's script failed ($status)"
fi
grep -q "game 1 starts (type 1): $players players, $((8 - players)) bots" "$work/server.log" ||
  fail "the server did not start the game with $players players"
cat "$work/first.log" "$work/second.log"
