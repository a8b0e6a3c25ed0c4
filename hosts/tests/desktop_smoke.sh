#!/usr/bin/env bash
# The desktop window under Xvfb: it opens with its title and the page reports "dom-ready" back
# to the backend. Leaves a screenshot among the test artefacts.
set -euo pipefail
bin=$(realpath "$1")
artefacts=${2:-/tmp}
. "$(dirname "$0")/process_env.sh"
trap 'rm -rf "$work"' EXIT
mkdir -p "$artefacts"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }

export BIN="$bin" LOG="$work/window.log" SHOT="$artefacts/desktop-window.png"
export HELPERS="$(dirname "$0")/wait_for.sh"
# Software rendering: Xvfb has no GPU.
export WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
  set -euo pipefail
  . "$HELPERS"
  "$BIN" >"$LOG" 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  wait_for "$LOG" "UI ready (dom-ready)" 60
  for i in $(seq 50); do
    xwininfo -root -tree | grep -qF "\"Stagora\"" && break
    sleep 0.2
  done
  xwininfo -root -tree | grep -F "\"Stagora\"" | grep -q "1600x1000"
  sleep 1  # let the page paint before the screenshot
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$SHOT"
  kill -TERM $pid
  wait $pid
  trap - EXIT
'
grep -qF "UI ready (dom-ready)" "$work/window.log"
echo "desktop window: ok"
