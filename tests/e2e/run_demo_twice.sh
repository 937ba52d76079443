#!/usr/bin/env bash
# What ./dev run does without a display, twice in one data folder: the second run meets an
# account that has its consent given and its hat bought, and must pass all the same.
# run_demo_twice.sh RUN_GAME BUILD_DIR
set -euo pipefail
# ./dev run takes fixed loopback ports. Where the kernel gives a user a network of its own, the
# two runs get a loopback of their own, so another run on the machine cannot hold those ports.
if [ -z "${PAWARENA_OWN_LOOPBACK:-}" ] && unshare -rn sh -c 'ip link set lo up' 2>/dev/null; then
  exec env PAWARENA_OWN_LOOPBACK=1 unshare -rn sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
run_game="$1"; build_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export PAWARENA_DATA_DIR="$work/data"
for run in 1 2; do
  rm -f "$work/data/game_hat_bought.png"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$run_game" "$build_dir" >"$work/run$run.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/run$run.log"
    echo "run $run ended with status $status" >&2
    exit 1
  fi
  test -s "$work/data/game_hat_bought.png" || { echo "run $run: no game_hat_bought.png" >&2; exit 1; }
done
# The first run bought the hat (1011); the second found it bought and wore it (1013).
grep -q '^Receive 1011 -> ' "$work/run1.log" || { echo "run 1 bought no hat" >&2; exit 1; }
grep -q '^Receive 1013 -> ' "$work/run2.log" || { echo "run 2 did not wear the hat" >&2; exit 1; }
if grep -q '^Receive 1011 -> ' "$work/run2.log"; then echo "run 2 bought the hat again" >&2; exit 1; fi
