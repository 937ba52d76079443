#!/usr/bin/env bash
# A content update end to end: the client installs the packaged content against a server that
# publishes the same version, then the server publishes a newer one (a text on the login page
# changed) and the next start updates to it and shows it. Content comes from the bundles.
set -euo pipefail
source "$(dirname "$0")/start_server.sh"
server="$1"; client="$2"; tool="$3"; resources="$4"; streaming="$5"; scripts="$6"; key="$7"
work="$(mktemp -d)"
server_pid=""
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
published="$work/content/content/Android"
mkdir -p "$published"
cp "$streaming/abversion" "$streaming/abversion.sig" "$published/"
export PAWARENA_CONTENT_DIR="$work/content"
start_server "$server" "$work"
run_client() {
  (cd "$work" && "$client" --headless --fixed-dt 0.016 --data-dir "$work/client" --server 127.0.0.1 \
    --port "$game_port" --config-url "http://127.0.0.1:$http_port/ServerConfig.json" \
    --hotfix-url "http://127.0.0.1:$http_port/content/" --account e2e-update --bundles --script "$1")
}
run_client "$scripts/update_before.script"

cp -r "$resources" "$work/changed"
"$tool" publish --resources "$work/changed" --base "$published/abversion" --to "$published" --key "$key" \
  --set-text "UI/game_login:login_panel/login/_input_user/Placeholder=新版内容·请输入账号"
run_client "$scripts/update_after.script" | tee "$work/after.log"
grep -q "Update OnComplete" "$work/after.log"
grep -q '"version":"1.0.2"' "$work/client/content/abversion"
