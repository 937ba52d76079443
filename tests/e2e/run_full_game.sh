#!/usr/bin/env bash
# Two bot clients in one arena match with six of the server's bots, each playing every round
# through its pages until the game is over and it is back on the main page.
#   whole:   both play to the end; each ends with the points the server last sent it.
#   give_up: the first gives up in round 2 and is back on the main page while the game goes
#            on for the second, who plays later rounds and finishes it.
# Both start at once; the match window leaves room for one to boot much slower than the other.
# run_full_game.sh SERVER CLIENT whole|give_up
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; mode="$3"
work="$(mktemp -d)"
server_pid=""; first_pid=""; second_pid=""
cleanup() {
  for pid in $first_pid $second_pid $server_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  for log in first second; do [ -f "$work/$log.log" ] && { echo "== $log client"; grep -av '^\[debug\]' "$work/$log.log" | tail -80; }; done
  echo "== server"; tail -50 "$work/server.log"
  echo "$1" >&2
  exit 1
}
start_server "$server" "$work" --round-time 5 --match-window 10 2>"$work/server.log"
cd "$work"
start_client() {  # NAME SEED [bot options]
  local name="$1" seed="$2"; shift 2
  "$client" --headless --fixed-dt 0.016 --data-dir "$work/$name" --server 127.0.0.1 --port "$game_port" \
    --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" \
    --account "e2e-$name" \
    --bot --bot-seed "$seed" --bot-games 1 "$@" >"$work/$name.log" 2>&1 &
}
if [ "$mode" = give_up ]; then start_client first 11 --bot-give-up 2; else start_client first 11; fi
first_pid=$!
start_client second 12
second_pid=$!

status=0
wait "$first_pid" || status=$?
first_pid=""
[ "$status" -eq 0 ] || fail "the first client's bot failed ($status)"
if [ "$mode" = give_up ]; then
  grep -q '^bot: giving up in round 2' first.log || fail "the first client did not give up in round 2"
  grep -q '^pawarena stopped' second.log && fail "the game was over for the second client when the first gave up"
fi
status=0
wait "$second_pid" || status=$?
second_pid=""
[ "$status" -eq 0 ] || fail "the second client's bot failed ($status)"

grep -q 'game 1 starts (type 1): 2 players, 6 bots' server.log || fail "the two clients were not matched into one game"
grep -q 'game 1 is over' server.log || fail "the server did not end the game"
for name in first second; do
  grep -aq '^\[error\]' "$name.log" && fail "the $name client logged an error line"
  over="$(grep -a '^bot: game 1 over after' "$name.log")" || fail "the $name client did not finish its game"
  # The points shown at the end are the last the server sent (its Skins message).
  sent="$(grep -a '^Receive 1010 ' "$name.log" | tail -1 | sed -n 's/.*"points":\([0-9]*\).*/\1/p')"
  [ -n "$sent" ] || fail "the server sent the $name client no points"
  [[ "$over" == *", points $sent;"* ]] || fail "the $name client ended with \"$over\", the server last sent $sent points"
done
if [ "$mode" = give_up ]; then
  rounds="$(sed -n 's/^bot: game 1 over after \([0-9]*\) rounds.*/\1/p' second.log)"
  [ "$rounds" -gt 2 ] || fail "the game did not go on after the give-up (the second played $rounds rounds)"
else
  for name in first second; do
    grep -aq "^Receive 1225 " "$name.log" || fail "the $name client never heard the end of the game"
  done
fi
