#!/usr/bin/env bash
# The client against the reference server on loopback while the server fails in one of the ways
# a player meets: it drops the player, goes silent, stops for a while or for good, restarts while
# the player is on the login page, or drops a request in flight. The client's script checks the
# pages; this runner plays the server's part and checks what only the log shows.
# run_faults.sh SERVER CLIENT SCRIPTS_DIR CASE
set -euo pipefail
here="$(dirname "$0")"
source "$here/start_server.sh"
server="$1"; client="$2"; scripts="$3"; case_name="$4"
work="$(mktemp -d)"
server_pid=""; client_pid=""; second_pid=""
cleanup() {
  for pid in $client_pid $second_pid $server_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
log="$work/client.log"

fail() { cat "$log" >&2; echo "$case_name: $*" >&2; exit 1; }

# Starts the client on the case's script; every line of its log is stamped with the wall-clock
# second it was written at, so the silence watchdog's delay can be read back.
start_client() {
  (cd "$work" && "$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 \
     --port "$game_port" --config-url "http://127.0.0.1:$http_port/ServerConfig.json" --hotfix-url "http://127.0.0.1:$http_port/content/" \
     --script "$scripts/faults_$case_name.script" "$@" 2>&1 |
     perl -MTime::HiRes=time -ne 'BEGIN { $| = 1 } printf "%.3f %s", time, $_') >"$log" &
  client_pid=$!
}

# Waits for an event in the log or a file the script writes; the client's own limits time it.
await_log() { await "$client_pid" grep -qF -- "$1" "$log" || fail "no \"$1\" in the client's log"; }
await_file() { await "$client_pid" test -e "$work/$1" || fail "the client never wrote $1"; }

# The server writes its admin token into its data folder at each start.
admin() {
  curl -fsS -d "" -H "Authorization: Bearer $(cat "$work/server/admin_token")" "http://127.0.0.1:$http_port/admin/$1" >/dev/null
}

finish_client() {
  local status=0
  wait "$client_pid" || status=$?
  client_pid=""
  cat "$log"
  [ "$status" -eq 0 ] || { echo "$case_name: the client's script failed ($status)" >&2; exit "$status"; }
}

count() { grep -cF -- "$1" "$log" || true; }
stamp_of() { grep -F -- "$1" "$log" | head -n 1 | cut -d' ' -f1; }

start_server "$server" "$work" --admin
account="e2e-$case_name"
case "$case_name" in
  drop)
    start_client --account "$account"
    await_log "S2C_ENTER_GAME : 1"
    admin "drop?account=$account"
    finish_client
    test -s "$work/reconnecting.png" || fail "no screenshot of the overlay"
    ;;
  mute)
    start_client --account "$account"
    await_log "S2C_ENTER_GAME : 1"
    admin "mute?account=$account&seconds=15"
    finish_client
    # The heartbeat's answer came right after S2C_ENTER_GAME and nothing after it.
    # Real time on a loaded machine: wide bounds; the exact pace is the unit tests' business.
    silence=$(awk -v a="$(stamp_of 'S2C_ENTER_GAME : 1')" -v b="$(stamp_of '网络连接断开')" 'BEGIN { print b - a }')
    awk -v s="$silence" 'BEGIN { exit !(s >= 9.5 && s <= 20) }' ||
      fail "the watchdog noticed the silence after $silence s, not after about 10 s"
    echo "silence noticed after $silence s"
    ;;
  stopped_for_a_while)
    start_client --account "$account"
    await_log "S2C_ENTER_GAME : 1"
    stop_server
    await_file second_attempt.png
    restart_server "$server" "$work" --admin
    touch "$work/server_back"
    finish_client
    ;;
  stopped_for_good)
    start_client --account "$account"
    await_log "S2C_ENTER_GAME : 1"
    stop_server
    finish_client
    # Each attempt ends with its refusal before the next one starts, however far the frames run
    # ahead; the seventh's line is written on its own thread and may follow the alert's. None may
    # come after the seventh until the player chose the login page.
    refused=$(awk '/重连失败/ { exit } />>>>>> connect failed/ { n++ } END { print n + 0 }' "$log")
    [ "$refused" -ge 6 ] && [ "$refused" -le 7 ] || fail "$refused refused connects before the alert"
    test -s "$work/gave_up.png" || fail "no screenshot of the alert"
    ;;
  loss_on_login_page)
    # No account: the store's login screen keeps the player on the login page, connected.
    start_client
    await_file store_login.png
    stop_server
    restart_server "$server" "$work" --admin
    touch "$work/server_back"
    finish_client
    beats=$(count "heart beat start")
    [ "$beats" -eq 1 ] || fail "$beats heartbeats started, not 1"
    ;;
  request_before_drop)
    start_client --account "$account"
    await_log "S2C_ENTER_GAME : 1"
    # Muted, the server takes the request and never answers it; then it drops the player.
    admin "mute?account=$account&seconds=60"
    touch "$work/muted"
    await_file request_sent.png
    admin "drop?account=$account"
    touch "$work/dropped"
    finish_client
    ;;
  repeat_login)
    start_client --account "$account"
    await_log "S2C_ENTER_GAME : 1"
    # The second device: the same account and its password, a data folder and a log of its own.
    mkdir -p "$work/second"
    cp "$work/client/store_credentials.json" "$work/second/"
    second_log="$work/second.log"
    (cd "$work" && "$client" --headless --fixed-dt 0.016 --data-dir "$work/second" --server 127.0.0.1 \
       --port "$game_port" --config-url "http://127.0.0.1:$http_port/ServerConfig.json" \
       --hotfix-url "http://127.0.0.1:$http_port/content/" --script "$scripts/faults_repeat_login_second.script" --account "$account" >"$second_log" 2>&1) &
    second_pid=$!
    finish_client
    touch "$work/first_done"
    status=0
    wait "$second_pid" || status=$?
    cat "$second_log"
    [ "$status" -eq 0 ] || fail "the second device's script failed ($status)"
    [ "$(count '打开页面')" -eq 0 ] || fail "the first device opened the overlay"
    [ "$(count 'connect succeed')" -eq 1 ] || fail "the first device connected again"
    replaced=$(grep -c "logged in again" "$work/server.log" || true)
    [ "$replaced" -eq 1 ] || fail "the server logged $replaced replacements, not 1"
    ;;
  *)
    echo "unknown case $case_name" >&2; exit 2 ;;
esac
