# Sourced by the end-to-end runners: starts the reference server on free loopback ports with its
# data in WORK, waits for its ready line and sets server_pid, game_port and http_port; and waits
# for what a client does. The content it serves comes from PAWARENA_CONTENT_DIR when that is set;
# clients find it at --hotfix-url "http://127.0.0.1:$http_port/content/".
# start_server SERVER WORK [server options]
start_server() {
  local binary="$1" work="$2"; shift 2
  launch_server "$binary" "$work" --game-port 0 --http-port 0 "$@"
}

# The server again, on the ports it had, with the accounts it kept (a restart).
# restart_server SERVER WORK [server options]
restart_server() {
  local binary="$1" work="$2"; shift 2
  launch_server "$binary" "$work" --game-port "$game_port" --http-port "$http_port" "$@"
}

stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

launch_server() {
  local binary="$1" work="$2"; shift 2
  local content=()
  [ -n "${PAWARENA_CONTENT_DIR:-}" ] && content=(--content-dir "$PAWARENA_CONTENT_DIR")
  # Its log still reaches the test's output; the copy in WORK/server.log is for counting lines.
  "$binary" --host 127.0.0.1 --data-dir "$work/server" "${content[@]+"${content[@]}"}" "$@" >"$work/ready" 2> >(tee -a "$work/server.log" >&2) &
  server_pid=$!
  for _ in $(seq 1 200); do
    grep -q '^pawarena-server ready' "$work/ready" && break
    kill -0 "$server_pid" 2>/dev/null || { echo "the server did not start" >&2; return 1; }
    sleep 0.05
  done
  read -r _ _ _ game_port _ http_port <"$work/ready"
}

# Polls COMMAND (a test such as `test -e FILE` or `grep -q TEXT LOG`) until it holds, while the
# process PID runs, for at most a minute; false when PID ended first or the minute passed.
# await PID COMMAND...
await() {
  local pid="$1"; shift
  for _ in $(seq 1 1200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || { "$@"; return; }
    sleep 0.05
  done
  return 1
}
