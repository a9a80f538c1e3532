#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and builds outside
# programs from it in three ways, each run against an nsserver that this
# script starts on a free loopback port and stops again:
#   1. publish_demo (the C functions) with the flags of pkg-config;
#   2. publish_demo through find_package(nsclient 1.0 CONFIG) and
#      nsclient::nsclient;
#   3. publish_demo_layer (the C++ layer) and the README's tutorial program
#      the same way (the project also compiles every include form of the
#      public headers, <nsclient/x> and <x>).
# It also checks which versions the CMake package accepts.
#   check_consumers.sh <build dir> <libdir> <includedir> <source dir> <c++> <nsserver> [extra flags]
set -euo pipefail
build_dir=$1
libdir=$2
includedir=$3
source_dir=$4
cxx=$5
nsserver=$6
extra_flags=${7:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/nsclient-consumers.XXXXXX")
prefix=$work/prefix
server_pid=""

# Stops the server: SIGTERM, SIGKILL when it has not exited within 10 s.
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill -TERM "$server_pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
cmake_dir=$libdir/cmake/nsclient
for f in "$includedir/nsclient/nsclient.hpp" "$cmake_dir/nsclientConfig.cmake" \
         "$cmake_dir/nsclientConfigVersion.cmake" "$cmake_dir/nsclientTargets.cmake"; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

# The package accepts 1.x requests up to its own version, nothing else.
probe() {
  rm -rf "$work/probe"
  cmake -S "$source_dir/tests/packaging/version_probe" -B "$work/probe" \
    -DCMAKE_PREFIX_PATH="$prefix" -DNSCLIENT_REQUEST="$1" >"$work/probe.log" 2>&1
}
for v in 1 1.0 1.1 1.1.0; do probe "$v" || { cat "$work/probe.log" >&2; fail "version $v refused"; }; done
for v in 0.9 1.2 2.0; do ! probe "$v" || fail "version $v accepted"; done
echo "package versions: 1, 1.0, 1.1, 1.1.0 accepted; 0.9, 1.2, 2.0 refused"

# The programs run against the installed library, with a private cluster
# cache and no system log.
export NSCLIENT_CLUSTER_CACHE=$work/clusters
export NSCLIENT_SYSLOG_SOCKET=$work/no-syslog
run_against_server() {
  local program=$1
  LD_LIBRARY_PATH="$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    timeout 120 "$program" "127.0.0.1:$port" >"$work/run.log" 2>&1 ||
    { cat "$work/run.log" >&2; fail "$(basename "$program") failed against nsserver"; }
  tail -n 1 "$work/run.log"
  local loaded
  loaded=$(LD_LIBRARY_PATH="$prefix/$libdir" ldd "$program" | awk '/libnsclient/ { print $3 }')
  case "$loaded" in
    "$prefix/$libdir/"*) ;;
    *) fail "$(basename "$program") loads libnsclient from '$loaded'" ;;
  esac
}

# shellcheck source=../../scripts/ports.sh
. "$source_dir/scripts/ports.sh"
port=$(free_port) || fail "no free port"
: >"$work/nsserver.log"
"$nsserver" --port "$port" --host 127.0.0.1 >"$work/nsserver.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 200); do
  grep -q ready "$work/nsserver.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/nsserver.log" >&2; fail "nsserver exited"; }
  sleep 0.1
done
grep -q ready "$work/nsserver.log" || fail "nsserver did not start on port $port"

# 1. pkg-config.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# The examples serve objects through omniDynamic4; nsclient needs omniORB4.
# shellcheck disable=SC2046,SC2086  # the flags are word lists
"$cxx" -std=c++17 -Wall -Wextra -Werror $extra_flags -o "$work/publish_demo" \
  "$source_dir/examples/publish_demo.cc" $(pkg-config --cflags --libs nsclient omniDynamic4) ||
  fail "publish_demo does not build with pkg-config"
echo -n "pkg-config, C functions: "
run_against_server "$work/publish_demo"

# 2 and 3. find_package.
cmake -S "$source_dir/tests/packaging/consumer_project" -B "$work/consumer" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  -DNSCLIENT_EXAMPLES="$source_dir/examples" \
  -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "find_package"; }
found_dir=$(sed -n 's/^nsclient_DIR:PATH=//p' "$work/consumer/CMakeCache.txt")
[ "$(realpath -m "$found_dir")" = "$(realpath -m "$prefix/$cmake_dir")" ] ||
  fail "find_package found nsclient in '$found_dir'"
cmake --build "$work/consumer" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "the find_package consumer does not build"; }
echo -n "find_package, C functions: "
run_against_server "$work/consumer/publish_demo"
echo -n "find_package, C++ layer: "
run_against_server "$work/consumer/publish_demo_layer"
echo -n "find_package, tutorial (<nsclient/nsclient.hpp>): "
run_against_server "$work/consumer/tutorial"

stop_server
echo "installed into $prefix: four consumers built and ran against nsserver"
