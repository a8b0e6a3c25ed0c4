#!/usr/bin/env bash
# The desktop window under Xvfb: it opens with its title, switches WebKit's timer throttling off
# (its line names both features), the page reports "dom-ready" back to the backend and reads the
# configured vMix (a vmix-sim) straight from the page. The page's policy holds in the window: a
# plan whose picture names an http address does not make the window load it, and the page meets
# no other refusal of its policy. Leaves a screenshot among the test artefacts.
set -euo pipefail
bin=$(realpath "$1")
artefacts=${2:-/tmp}
sim=$(realpath "${3:-$(dirname "$bin")/vmix-sim}")
. "$(dirname "$0")/process_env.sh"
sim_pid=""
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$artefacts"

# The main vMix instance is a vmix-sim on a free port.
"$sim" --http-port 0 --tcp-port 0 >"$work/sim.log" 2>&1 &
sim_pid=$!
wait_for "$work/sim.log" "vmix-sim listening" 15
sim_port=$(sed -n 's/.*http=127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.log" | head -1)
mkdir -p "$XDG_DOCUMENTS_DIR/Cuvelo/config"
cat >"$XDG_DOCUMENTS_DIR/Cuvelo/config/config.yaml" <<YAML
language: EN
theme: dark
vmix_main:
  ip: 127.0.0.1
  port: $sim_port
  enabled: true
thumbnail_cache_duration: 300000
YAML
# A plan opened at start whose picture is an address on vmix-sim rather than a data: URL.
cat >"$work/probe.cuvelo" <<YAML
name: Probe
cues:
    - id: cue_1
      pos: 1
      laenge: "00:30"
      beitrag: Probe
      vmix_commands:
          - id: cmd_1
            name: Cut
            vmixCommand: Cut
            vmixInput: "1"
            thumbnail: http://127.0.0.1:$sim_port/probe.png
YAML
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }

# WebKit's default throttling is for measurements only; the product window switches it off.
unset CUVELO_WEBKIT_TIMER_THROTTLING
export BIN="$bin" LOG="$work/window.log" SHOT="$artefacts/desktop-window.png" PLAN="$work/probe.cuvelo"
# The page's console on standard output: its policy's refusals are among it.
export CUVELO_WEBKIT_CONSOLE=1
export HELPERS="$(dirname "$0")/wait_for.sh"
# Software rendering: Xvfb has no GPU.
export WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
  set -euo pipefail
  . "$HELPERS"
  "$BIN" "$PLAN" >"$LOG" 2>&1 &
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
grep -qF "WebKit timer throttling: switched off HiddenPageDOMTimerThrottling, DOMTimersThrottling" \
  "$work/window.log" || { echo "WebKit's timer throttling was not switched off" >&2; exit 1; }
# The page asks for "/api/" (the backend's own reads use "/api"): first a connection test, and
# only when it could read that answer, the state. Two such requests mean the page read vMix.
page_reads=$(curl -sf "http://127.0.0.1:$sim_port/sim/requests" |
  tee "$artefacts/desktop-vmix-requests.json" | grep -cE '"path": *"/api/"' || true)
[ "$page_reads" -ge 2 ] || { echo "the page could not read vMix from the window" >&2; exit 1; }
if grep -qE '"path": *"/probe.png"' "$artefacts/desktop-vmix-requests.json"; then
  echo "the window loaded a plan's picture from an http address" >&2
  exit 1
fi
if grep -F "Content Security Policy" "$work/window.log" | grep -vF "/probe.png"; then
  echo "the window's page met its own policy (above)" >&2
  exit 1
fi
echo "desktop window: ok"
