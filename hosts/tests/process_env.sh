# Sourced by the process tests: a private home and runtime folder for one run of the program.
work=$(mktemp -d /tmp/cuvelo-proc-XXXXXX)
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DOCUMENTS_DIR="$work/home/Documents"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

. "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"
