#!/usr/bin/env bash
# The hat shop end to end: the client buys and wears a hat through the page, then a raw
# connection of the same account asks to buy that hat again, which the server must refuse.
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; wire="$3"; script="$4"; account="e2e-hats"
work="$(mktemp -d)"
server_pid=""
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
start_server "$server" "$work"
cd "$work"
"$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 --port "$game_port" \
  --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" \
  --script "$script" --account "$account"
test -s "$work/game_hat.png"

# Login with the store token the client keeps, then the second purchase of hat 3002; the
# answers come back on the same socket.
token="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["accessToken"])' "$work/client/store_account.json")"
frames="$("$wire" encode --id 1 --type Login --json "{\"account\":\"$account\",\"token\":\"$token\"}" 2>/dev/null)"
frames+="$("$wire" encode --id 4113 --type Exchange --json '{"id":3002}' 2>/dev/null)"
exec 3<>"/dev/tcp/127.0.0.1/$game_port"
printf '%s' "$frames" | xxd -r -p >&3
timeout 2 cat <&3 >"$work/answers" || true
exec 3>&-
"$wire" decode <"$work/answers" >"$work/decoded" 2>/dev/null || true
cat "$work/decoded"
# The skins record still names the hat worn and 40 points; the purchase answer is a refusal.
grep -Eq '^4113 [1-9]' "$work/decoded" || { echo "the second purchase was not refused" >&2; exit 1; }
grep -q '"curhat": *3002' "$work/decoded" || { echo "the record does not show hat 3002 worn" >&2; exit 1; }
grep -q '"points": *40' "$work/decoded" || { echo "the record does not show 40 points" >&2; exit 1; }
