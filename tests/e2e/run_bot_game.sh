#!/usr/bin/env bash
# Bot mode against a scripted game server (bot_game_server.py): the client plays a game of three
# rounds through its pages by itself and is back on the main page; the reference server serves
# only the configuration file.
# run_bot_game.sh SERVER CLIENT WIRE
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; wire="$3"
work="$(mktemp -d)"
server_pid=""; game_pid=""
trap 'kill $game_pid $server_pid 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
start_server "$server" "$work" 2>"$work/server.log"
python3 "$(dirname "$0")/bot_game_server.py" "$wire" "$work/game_port" &
game_pid=$!
await "$game_pid" test -s "$work/game_port" || { echo "the scripted server did not start" >&2; exit 1; }
cd "$work"
status=0
"$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 --port "$(cat "$work/game_port")" \
  --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" \
  --bot --bot-games 1 >"$work/client.log" 2>&1 || status=$?
fail() { grep -av '^\[debug\]' "$work/client.log" | tail -60; echo "$1" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "the bot failed ($status)"
for round in 1 2 3; do grep -aq "^bot: round $round:" client.log || fail "the bot did not play round $round"; done
grep -aq '^bot: round 4:' client.log && fail "the bot saw a fourth round"
grep -aq '^bot: game 1 over after 3 rounds' client.log || fail "the bot did not finish the game of three rounds"
[ "$(grep -ac '^send cmd   001223$' client.log)" -eq 3 ] || fail "the bot did not see each of the three battles to its end"
grep -aq '^send cmd   001305$' client.log || fail "the bot bought nothing"
grep -aq '^\[error\]' client.log && fail "the client logged an error line"
exit 0
