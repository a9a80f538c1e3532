#!/usr/bin/env bash
# Runs the operator's tutorial of the README as it stands there: nsserver,
# nsctl publish, nsctl find, nsserver killed and started again on the same
# port, nsctl find again. Only the port line is changed, to a free port.
# Passes when the session published the name, found it, and found it again
# after the restart (the session itself waits for that with a deadline).
#   operator.sh <README.md> <build dir> <source dir>
set -euo pipefail
readme=$1
build_dir=$2
source_dir=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/nsclient-tutorial.XXXXXX")
session_pid=""
cleanup() {
  # The session runs in a process group of its own: whatever it left
  # running goes with it.
  [ -z "$session_pid" ] || kill -KILL -- "-$session_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "FAIL: $*" >&2
  [ ! -f "$work/session.log" ] || sed 's/^/  | /' "$work/session.log" >&2
  exit 1
}

# shellcheck source=readme_block.sh
. "$source_dir/tests/tutorial/readme_block.sh"
# shellcheck source=../../scripts/ports.sh
. "$source_dir/scripts/ports.sh"
session=$(readme_block "$readme" "tutorial: operator") || fail "no operator's tutorial in $readme"
port=$(free_port) || fail "no free port"
session=$(set_line "$session" port "$port") || fail "the tutorial has no line port=..."

# The session's paths are those of the source folder: build/bin/...
ln -s "$(realpath "$build_dir")" "$work/build"
export NSCLIENT_CLUSTER_CACHE=$work/clusters NSCLIENT_SYSLOG_SOCKET=$work/no-syslog
unset NSCLIENT_SERVER NSCLIENT_TRACE NSCLIENT_TRACE_FILE
printf '%s\n' "$session" >"$work/session.sh"
# Its own waits end within 30 s each; 120 s more is for a loaded machine.
(cd "$work" && exec setsid timeout 240 bash session.sh >session.log 2>&1) &
session_pid=$!
wait "$session_pid" || fail "the session ended with status $?"

log=$work/session.log
[ "$(grep -c 'nsserver ready on' "$log")" -eq 2 ] || fail "nsserver did not start twice"
grep -q '^published Demo/Printer\.svc/' "$log" || fail "nsctl publish printed no 'published' line"
grep -q '^restored 1 name ' "$log" || fail "nsctl publish printed no 'restored' line"
# A row of nsctl find: its dotted path with the process id and node id, an
# object.
row='Demo\.Printer\.[0-9]+\.[^ ]+ .*object'
# What the session printed while the first and the second server ran.
before=$(awk '/nsserver ready on/ { n++ } n == 1' "$log")
after=$(awk '/nsserver ready on/ { n++ } n == 2' "$log")
grep -Eq "$row" <<<"$before" || fail "nsctl find did not show the name before the restart"
grep -Eq "$row" <<<"$after" || fail "nsctl find did not show the name after the restart"
sed 's/^/  | /' "$log"
echo "the operator's tutorial ran: published, found, found again after the restart"
