#!/usr/bin/env bash
# Bootstraps, builds, and shows the library at work: starts nsserver on a
# free loopback port, runs examples/publish_demo against it (publish, find,
# publish again, rename, withdraw), shows the name server's content with
# omniORB's nameclt after each change, and stops the server again.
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

echo "demo: starting nsserver on 127.0.0.1:$port"
"$build_dir/bin/nsserver" --port "$port" --host 127.0.0.1 >"$work/nsserver.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 200); do
  grep -q "ready" "$work/nsserver.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/nsserver.log" >&2; exit 1; }
  sleep 0.1
done
grep -q "ready" "$work/nsserver.log" || { echo "demo: nsserver did not start" >&2; exit 1; }

# Shows the name server's content below Demo as omniORB's nameclt sees it.
cat >"$work/show.sh" <<EOS
#!/usr/bin/env bash
walk() {
  local path=\$1 indent=\$2 entry
  nameclt -ORBInitRef NameService=corbaloc:iiop:1.2@127.0.0.1:$port/NameService list "\$path" |
  while IFS= read -r entry; do
    echo "\$indent\$entry"
    case "\$entry" in */) walk "\$path/\${entry%/}" "\$indent  " ;; esac
  done
}
echo "    nameclt list Demo:"
walk Demo "      "
EOS
chmod +x "$work/show.sh"

echo "demo: running $demo"
"$demo" "127.0.0.1:$port" "$work/show.sh"
