#!/usr/bin/env bash
# Checks every tracked C++ file against .clang-format and lists the ones that differ.
# `tools/lint/check-cpp-format.sh --fix` rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
fmt=$(command -v clang-format || true)
if [ -z "$fmt" ]; then
  echo "clang-format is missing (tools/setup/ensure-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  "$fmt" -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted with $("$fmt" --version | sed 's/.*version //'): run tools/lint/check-cpp-format.sh --fix" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
