#!/usr/bin/env bash
# A record file for --replay that is missing or not a record is an error with status 2.
set -uo pipefail
client="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo 'not json' > "$work/garbage.json"
echo '{"info": {}, "cmds": {"cmds": "turns"}}' > "$work/wrong.json"
fail=0
for file in "$work/missing.json" "$work/garbage.json" "$work/wrong.json" "$work/empty_folder"; do
  [ "$file" = "$work/empty_folder" ] && mkdir -p "$file"
  "$client" --headless --fixed-dt 0.1 --data-dir "$work/client" --replay "$file" > "$work/out.txt" 2>&1
  status=$?
  if [ "$status" -ne 2 ]; then echo "$file: status $status, expected 2"; fail=1; fi
  if ! grep -q -- '--replay' "$work/out.txt"; then echo "$file: no message"; cat "$work/out.txt"; fail=1; fi
done
exit "$fail"
