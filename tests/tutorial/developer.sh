#!/usr/bin/env bash
# Runs the developer's tutorial of the README: checks that the program and
# the CMake project the README shows are the files in examples/tutorial,
# starts nsserver on a free port (as the operator's tutorial does), runs
# the README's commands (install into a prefix, build with CMake and with
# pkg-config, run both programs) with only the prefix and port lines
# changed, and checks that both programs published and found their object
# and load libnsclient from the prefix without LD_LIBRARY_PATH.
#   developer.sh <README.md> <build dir> <source dir> <nsserver>
set -euo pipefail
readme=$1
build_dir=$2
source_dir=$3
nsserver=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/nsclient-tutorial.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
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

# The README shows the files themselves.
for f in tutorial.cc CMakeLists.txt; do
  readme_block "$readme" "file: examples/tutorial/$f" >"$work/shown" ||
    fail "the README does not show examples/tutorial/$f"
  diff -u "$source_dir/examples/tutorial/$f" "$work/shown" >&2 ||
    fail "the README's examples/tutorial/$f differs from the file"
done

session=$(readme_block "$readme" "tutorial: developer") || fail "no developer's tutorial in $readme"
port=$(free_port) || fail "no free port"
session=$(set_line "$session" port "$port") || fail "the tutorial has no line port=..."
session=$(set_line "$session" prefix "$work/prefix") || fail "the tutorial has no line prefix=..."

export NSCLIENT_CLUSTER_CACHE=$work/clusters NSCLIENT_SYSLOG_SOCKET=$work/no-syslog
: >"$work/nsserver.log"
"$nsserver" --port "$port" --host 127.0.0.1 >"$work/nsserver.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 200); do
  grep -q ready "$work/nsserver.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/nsserver.log" >&2; fail "nsserver exited"; }
  sleep 0.1
done
grep -q ready "$work/nsserver.log" || fail "nsserver did not start on port $port"

# The session's paths are those of the source folder: build, examples.
ln -s "$(realpath "$build_dir")" "$work/build"
ln -s "$(realpath "$source_dir/examples")" "$work/examples"
printf 'set -euo pipefail\n%s\n' "$session" >"$work/session.sh"
(
  cd "$work"
  unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH NSCLIENT_SERVER
  timeout 540 bash session.sh >session.log 2>&1
) || fail "the session failed"

log=$work/session.log
[ "$(grep -c '^found Tutorial\.Hello\.[0-9]' "$log")" -eq 2 ] ||
  fail "the two programs did not both find Tutorial.Hello"
[ "$(grep -c '^unregistered Tutorial\.Hello' "$log")" -eq 2 ] ||
  fail "the two programs did not both withdraw Tutorial.Hello"
[ "$(grep -c '^resolved: the same object' "$log")" -eq 2 ] ||
  fail "the two programs did not both resolve what they found"
[ "$(grep -c '^event: connected to ' "$log")" -eq 2 ] ||
  fail "the two programs did not both see their connected event"
for program in "$work/build-tutorial/tutorial" "$work/tutorial"; do
  loaded=$(env -u LD_LIBRARY_PATH ldd "$program" | awk '/libnsclient/ { print $3 }')
  case "$(realpath -m "$loaded")" in
    "$(realpath -m "$work/prefix")"/*) ;;
    *) fail "$program loads libnsclient from '$loaded'" ;;
  esac
done
sed 's/^/  | /' "$log"
echo "the developer's tutorial ran: built with CMake and with pkg-config, both ran against nsserver"
