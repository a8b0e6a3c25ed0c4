#!/usr/bin/env bash
# Runs each libFuzzer program for a set time on a copy of its stored inputs and lists what it
# found. Usage: fuzz/run.sh <build dir> <seconds per target> <target>...
# Inputs marked in fuzz/KNOWN_OPEN stay out of the seeds: each would stop the run at its first
# execution. A run goes on after a finding (fork mode), so one known fault does not hide others.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
shift 2

known=$(grep -v '^#' fuzz/KNOWN_OPEN | awk 'NF {print $1}')
found_any=0
for target in "$@"; do
  work=$build/fuzz-work/$target
  findings=$build/findings/$target
  rm -rf "$work" "$findings"
  mkdir -p "$work/corpus" "$findings"
  for kind in corpus regressions; do
    for file in fuzz/$kind/$target/*; do
      [ -f "$file" ] || continue
      grep -qxF "$kind/$target/$(basename "$file")" <<<"$known" && continue
      cp "$file" "$work/corpus/"
    done
  done
  echo "== $target: $seconds s =="
  "$build/fuzz/fuzz_$target" "$work/corpus" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$work/log" 2>&1
  grep -E '^(INFO: -fork|#[0-9]+: cov|INFO: fuzzed for|INFO: exiting)' "$work/log" | tail -2
  count=$(find "$findings" -type f | wc -l)
  if ((count)); then
    found_any=1
    # Fork mode keeps the children's reports only briefly: replay each finding for its first
    # line of cause and count the causes.
    echo "$count finding(s) in $findings:"
    for file in "$findings"/*; do
      "$build/fuzz/fuzz_$target" "$file" 2>&1 |
        grep -m1 -E 'what\(\)|SUMMARY:|runtime error' |
        sed -E 's/index [0-9]+/index N/; s/0x[0-9A-Fa-f]+$/0x../'
    done | sort | uniq -c | sort -rn | head -10
  fi
done

if ((found_any)); then
  echo "Findings: reproduce one with <build>/fuzz/fuzz_<target> <file>; store it under fuzz/regressions/<target>/."
  exit 1
fi
echo "No findings."
