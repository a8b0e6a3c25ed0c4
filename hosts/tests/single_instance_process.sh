#!/usr/bin/env bash
# A second start of the program hands its arguments to the running one: a plan file (".cuvelo")
# is opened there, anything else only brings the window forward.
set -euo pipefail
bin=$(realpath "$1")
. "$(dirname "$0")/process_env.sh"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

"$bin" --serve --port 0 >"$work/first.log" 2>&1 &
pid=$!
wait_for "$work/first.log" "serving its page at http://127.0.0.1:" 20

mkdir -p "$work/plans"
touch "$work/plans/a.yaml" "$work/plans/show.cuvelo"
cd "$work/plans"

"$bin" a.yaml >"$work/second.log" 2>&1
grep -qF "already running" "$work/second.log"
sleep 0.5
if grep -qF "Received open-file event" "$work/first.log"; then
  echo "a .yaml second start must not open a file" >&2
  exit 1
fi

"$bin" show.cuvelo >"$work/third.log" 2>&1
grep -qF "already running" "$work/third.log"
# Relative to the second start's folder, not the running instance's.
wait_for "$work/first.log" "Received open-file event: $work/plans/show.cuvelo" 10

kill -TERM "$pid"
wait "$pid"
pid=
echo "single instance: ok"
