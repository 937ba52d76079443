#!/usr/bin/env bash
# run_replay.sh SERVER CLIENT GAMES SEED: the server simulates GAMES games and writes every
# battle as each side saw it; the client replays them all headless. Each must reach its end
# with no error line and every pet on the field showing the server's end stats.
set -euo pipefail
server="$1"; client="$2"; games="$3"; seed="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$server" --simulate "$games" --seed "$seed" --record-dir "$work/records" --quiet > "$work/summary.txt"
records=$(find "$work/records" -name '*.json' | wc -l)
if [ "$records" -eq 0 ]; then echo "no records written"; exit 1; fi
status=0
# The server writes each run's records into a folder of their own.
run_folder="$(find "$work/records" -mindepth 1 -maxdepth 1 -type d -name 'run-*')"
"$client" --headless --fixed-dt 0.25 --data-dir "$work/client" --replay "$run_folder" > "$work/log.txt" 2>&1 || status=$?
fail=0
if [ "$status" -ne 0 ]; then echo "the client ended with status $status"; fail=1; fi
if grep -m 20 -e '^\[error\]' -e 'cannot find entity' "$work/log.txt"; then fail=1; fi
matched=$(grep -c 'the end matches the record' "$work/log.txt" || true)
if [ "$matched" -ne "$records" ]; then echo "$matched of $records records ended on the server's stats"; fail=1; fi
echo "$records records replayed, $matched matched"
exit "$fail"
