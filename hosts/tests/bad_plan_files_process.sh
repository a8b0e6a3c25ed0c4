#!/usr/bin/env bash
# Plan files built to take the program down (an alias inside the node it names, nesting a
# hundred thousand levels deep, aliases that expand to gigabytes), opened in a running browser
# host every way a user can: LoadPlanFromPath, LoadPlanForAppend and OpenFileFromOS over HTTP,
# and a second start that hands the file over. Each is refused with its reason and the program
# answers afterwards; a file whose cues share an ID opens with an ID for each.
set -euo pipefail
bin=$(realpath "$1")
. "$(dirname "$0")/process_env.sh"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# Settings that point every instance at loopback, none of them enabled.
config="$XDG_DOCUMENTS_DIR/Cuvelo/config"
mkdir -p "$config"
cat >"$config/config.yaml" <<'EOF'
language: EN
theme: light
vmix_main: {ip: 127.0.0.1, port: 1, enabled: false, use_mock_file: false, mock_file_path: ""}
vmix_ads: {ip: 127.0.0.1, port: 1, enabled: false, use_mock_file: false, mock_file_path: ""}
letviz: {ip: 127.0.0.1, port: 1, enabled: false}
snapshot_proxy_enabled: false
snapshot_proxy_host: 127.0.0.1
enable_playback_logging: false
web_controller_enabled: false
EOF
chmod 600 "$config/config.yaml"

plans="$work/plans"
mkdir -p "$plans"
printf 'name: Self\ncues:\n    - &cue\n      - *cue\n' >"$plans/self_alias.cuvelo"
python3 - "$plans" <<'EOF'
import sys
plans = sys.argv[1]
def write(name, text):
    with open(f"{plans}/{name}.cuvelo", "w") as f:
        f.write(text)
write("deep_sequences", "name: D\nx:\n  " + "- " * 100000 + "a\ncues: []\n")
write("deep_mappings", "name: D\n" + "".join(" " * i + "k:\n" for i in range(5000)) + " " * 5000 + "v: 1\n")
write("deep_flow", "name: D\nx: " + "[" * 100000 + "]" * 100000 + "\n")
bomb = "name: Bomb\ncues:\n- vmix_commands:\n  - vmixInputData:\n      a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n"
for level in range(1, 10):
    bomb += f"      a{level}: &a{level} [" + ", ".join([f"*a{level - 1}"] * 10) + "]\n"
write("alias_bomb", bomb)
write("aliased_text", "name: Big\nheader: {sendung: &t '" + "x" * (1 << 20) + "'}\ncues:\n" + "- {beitrag: *t}\n" * 2000)
write("duplicate_ids", "name: Dups\ncues:\n" + "".join(f"    - id: same\n      live_grafik: Dup {i}\n" for i in range(4)))
EOF

"$bin" --serve --port 0 >"$work/host.log" 2>&1 &
pid=$!
wait_for "$work/host.log" "serving its page at http://127.0.0.1:" 20
address=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/\?token=[^ ]+' "$work/host.log" | head -1)
base=${address%%/\?token=*}
token=${address#*token=}

# call NAME JSON-ARGS: the bridge's reply.
call() {
  curl -sS --max-time 60 -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
    --data-binary "{\"name\": \"$1\", \"args\": $2}" "$base/bridge/call"
}
answering() {
  kill -0 "$pid" || { echo "the program is gone" >&2; cat "$work/host.log" >&2; return 1; }
  [ "$(call GetRecentFiles '[]' | jq -r .ok)" = true ]
}

expect_refused() {
  local file=$1 reason=$2 op reply
  for op in LoadPlanFromPath LoadPlanForAppend OpenFileFromOS; do
    reply=$(call "$op" "[\"$plans/$file.cuvelo\"]")
    if [ "$(jq -r .ok <<<"$reply")" != false ] || ! grep -qF -- "$reason" <<<"$(jq -r .error <<<"$reply")"; then
      echo "$op $file: expected a refusal with '$reason', got: ${reply:0:300}" >&2
      return 1
    fi
    answering
  done
  # Double-clicked while the program runs: the second start hands the file over.
  local before i
  before=$(grep -c "Error opening file: " "$work/host.log" || true)
  (cd "$plans" && "$bin" "$file.cuvelo" >"$work/second.log" 2>&1)
  for ((i = 0; i < 300; i++)); do
    [ "$(grep -c "Error opening file: " "$work/host.log" || true)" -gt "$before" ] && break
    sleep 0.1
  done
  if ! grep "Error opening file: " "$work/host.log" | tail -1 | grep -qF -- "$reason"; then
    echo "second start with $file: expected '$reason' in the log:" >&2
    tail -5 "$work/host.log" >&2
    return 1
  fi
  answering
}

expect_refused self_alias "yaml: alias at line 4 is inside the node it names"
expect_refused deep_sequences "yaml: document nested too deeply at line 3 (at most 64 levels)"
expect_refused deep_mappings "yaml: document nested too deeply at line 66 (at most 64 levels)"
expect_refused deep_flow "yaml: document nested too deeply at line 2 (at most 64 levels)"
expect_refused alias_bomb "aliases expand the document too far"
expect_refused aliased_text "aliases expand the document too far"

ids=$(call LoadPlanFromPath "[\"$plans/duplicate_ids.cuvelo\"]" | jq -r '.result.cues[].id' | sort -u | wc -l)
if [ "$ids" != 4 ]; then
  echo "four cues of one ID must load with four IDs, got $ids" >&2
  exit 1
fi
answering

kill -TERM "$pid"
wait "$pid"
pid=
echo "bad plan files: ok"
