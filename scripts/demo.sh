#!/usr/bin/env bash
# Bootstraps, builds, and shows the library at work: starts omniNames on a
# free loopback port with a throw-away data directory, runs
# examples/publish_demo against it (publish, find, check, withdraw), and
# stops the server again.
#   scripts/demo.sh             build/ (BUILD_DIR overrides)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}

scripts/bootstrap.sh
cmake -S . -B "$build_dir" -DNSCLIENT_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

demo="$build_dir/bin/publish_demo"
if [ ! -x "$demo" ]; then
  echo "demo: $demo was not built; configure with -DNSCLIENT_BUILD_EXAMPLES=ON" >&2
  exit 1
fi

# A port nobody listens on: a refused connection means free.
port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 20000))
  if port_is_free "$candidate"; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || { echo "demo: no free port found" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/nsclient-demo.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "demo: starting omniNames on 127.0.0.1:$port"
omniNames -start "$port" -always -datadir "$work" \
  -ORBendPoint "giop:tcp:127.0.0.1:$port" >"$work/omniNames.log" 2>&1 &
server_pid=$!

# Ready when it accepts connections; give up after 20 seconds.
for _ in $(seq 1 200); do
  port_is_free "$port" || break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/omniNames.log" >&2; exit 1; }
  sleep 0.1
done
port_is_free "$port" && { echo "demo: omniNames did not start" >&2; exit 1; }

echo "demo: running $demo"
"$demo" "corbaloc::127.0.0.1:$port/NameService"
