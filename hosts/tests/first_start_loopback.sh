#!/usr/bin/env bash
# A first start (no settings file) connects to nothing but this machine. strace records every
# connect(2) of every thread while the program starts, writes its default settings and polls
# what they name; each IPv4 or IPv6 address must be loopback.
#
# strace rather than an LD_PRELOAD wrapper around connect(): it sees the system call itself, so
# also the connects glibc makes inside its own functions (name lookups, nscd), which call the
# hidden __connect and never pass through a preloaded symbol.
#
# Where a network namespace can be made (unshare, root or user namespaces), the program runs in
# one of its own with only loopback up, so an attempt at a LAN address fails at once with
# "network unreachable" and nothing leaves the machine even when this test is about to fail.
set -euo pipefail
bin=$(realpath "$1")
. "$(dirname "$0")/process_env.sh"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
command -v strace >/dev/null || { echo "strace is missing (apt-get install strace)" >&2; exit 1; }
# Set by the end-to-end fixture for its vmix-sim; a first start uses vMix's own port.
unset CUVELO_VMIX_TCP_PORT

trace="$work/connects"
traced=(strace -f -qq -e trace=connect -o "$trace" "$bin" --serve --port 0)
isolation="the machine's own network (no network namespace could be made)"
for ns in -rn -n; do
  if command -v ip >/dev/null && unshare "$ns" sh -c 'ip link set lo up' 2>/dev/null; then
    traced=(unshare "$ns" sh -c 'ip link set lo up && exec "$@"' sh "${traced[@]}")
    isolation="a network namespace with only loopback (unshare $ns)"
    break
  fi
done
echo "running in $isolation"

"${traced[@]}" >"$work/out.log" 2>&1 &
pid=$!
wait_for "$work/out.log" "serving its page at http://127.0.0.1:" 20
grep -qF "Config load failed" "$work/out.log" || {
  echo "the program found settings; this test needs a first start" >&2
  cat "$work/out.log" >&2
  exit 1
}
# The first connect to an address, then a few seconds more for what follows it (the playback
# monitor's polls, their retries).
wait_for "$trace" "sa_family=AF_INET" 20
sleep 3
# strace's only child is the program: end it as a user would, and strace ends with it.
program=$(cat /proc/"$pid"/task/*/children 2>/dev/null | awk '{print $1; exit}')
[ -n "$program" ] && kill -TERM "$program"
wait "$pid" || true
pid=

# connect(16, {sa_family=AF_INET, sin_port=htons(8088), sin_addr=inet_addr("127.0.0.1")}, 16)
# connect(7, {sa_family=AF_INET6, sin6_port=htons(8088), ..., inet_pton(AF_INET6, "::1", ...
addresses=$(sed -nE \
  -e 's/.*sa_family=AF_INET, sin_port=htons\(([0-9]+)\), sin_addr=inet_addr\("([^"]*)"\).*/\2 \1/p' \
  -e 's/.*sa_family=AF_INET6, sin6_port=htons\(([0-9]+)\).*inet_pton\(AF_INET6, "([^"]*)".*/\2 \1/p' \
  "$trace" | sort | uniq -c)
echo "connects (count, address, port):"
echo "$addresses"
[ -n "$addresses" ] || { echo "strace recorded no connect to an address" >&2; exit 1; }
foreign=$(echo "$addresses" | awk '$2 !~ /^127\./ && $2 != "::1" && $2 !~ /^::ffff:127\./')
if [ -n "$foreign" ]; then
  echo "a first start connected beyond this machine:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "first start on loopback: ok"
