#!/usr/bin/env bash
# Bootstraps, builds what the demonstration runs (the library, nsserver,
# nsctl and the example programs; no test suite), and shows the library at
# work: starts nsserver on a free loopback port, runs examples/publish_demo
# against it (publish, find, publish again, rename, withdraw), shows the
# name server's content with omniORB's nameclt after each change, runs the
# README's tutorial program; then, with nsctl, publishes names that survive
# a server restart (SIGKILL, restarted empty) and a failover between three
# cluster members, and stops every process again. Prints its total time.
#   scripts/demo.sh             build/ (BUILD_DIR overrides)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}
demo_started=$SECONDS

# Prints the demo's total time; on every exit, so that a failed demo says
# how long it ran too.
total_time() {
  local s=$((SECONDS - demo_started))
  echo "demo: total time $((s / 60)) m $((s % 60)) s"
}

echo "demo: checking that the Debian packages it needs are installed (scripts/bootstrap.sh)"
scripts/bootstrap.sh
echo "demo: configuring $build_dir"
cmake -S . -B "$build_dir" -DNSCLIENT_BUILD_EXAMPLES=ON >/dev/null
# Only what the demo runs; the test suites are left for scripts/test.sh.
targets=(nsclient nsserver nsctl publish_demo tutorial)
build_log=$build_dir/demo-build.log
echo "demo: building ${targets[*]} with $(nproc) jobs (log: $build_log)"
step_started=$SECONDS
if ! cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}" >"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  echo "demo: the build failed; the whole log is $build_log" >&2
  exit 1
fi
echo "demo: built in $((SECONDS - step_started)) s"

demo="$build_dir/bin/publish_demo"
. scripts/ports.sh
port=$(free_port) || { echo "demo: no free port found" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/nsclient-demo.XXXXXX")
pids=()  # every process the demo started
# gone PID: waits (at most 15 s) until the process has ended.
gone() {
  local _
  for _ in $(seq 1 300); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      gone "$pid" || true
    fi
  done
  rm -rf "$work"
  total_time
  return "$status"
}
trap cleanup EXIT

# start_nsserver PORT [nsserver options]: starts nsserver on 127.0.0.1:PORT,
# waits until it is ready and sets started_pid. The server is no job of
# this shell (disown), so killing it prints no "Killed" line; kill_nsserver
# ends it and waits until it is gone.
start_nsserver() {
  local p=$1
  shift
  local log="$work/nsserver-$p.log"
  : >"$log"
  "$build_dir/bin/nsserver" --port "$p" --host 127.0.0.1 "$@" >"$log" 2>&1 &
  started_pid=$!
  disown "$started_pid"
  pids+=("$started_pid")
  for _ in $(seq 1 200); do
    grep -q "ready" "$log" && return 0
    kill -0 "$started_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
  done
  echo "demo: nsserver did not start on port $p" >&2
  exit 1
}

# kill_nsserver PID: SIGKILL, as a crash would end it.
kill_nsserver() {
  kill -9 "$1"
  gone "$1" || { echo "demo: process $1 did not end" >&2; exit 1; }
}

echo "demo: starting nsserver on 127.0.0.1:$port"
start_nsserver "$port"
server_pid=$started_pid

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

echo "demo: running $demo 127.0.0.1:$port (the C functions; nameclt shows the server's content)"
"$demo" "127.0.0.1:$port" "$work/show.sh"

echo
echo "demo: running the README's tutorial program: $build_dir/bin/tutorial 127.0.0.1:$port"
"$build_dir/bin/tutorial" "127.0.0.1:$port" 2>&1 | sed 's/^/    /'

# ---------------------------------------------------------------------------
# nsctl: publish from the shell, survive a server restart and a failover.
nsctl="$build_dir/bin/nsctl"
export NSCLIENT_CLUSTER_CACHE="$work/clusters"  # never the user's cache
# The library's default settings: the background thread probes one
# registration every second and restores everything as soon as a probe
# misses.
failures=0
step() { echo; echo "demo: $*"; }
run() { echo "  \$ nsctl $*"; "$nsctl" "$@" 2>&1 | sed 's/^/    /'; return "${PIPESTATUS[0]}"; }
# wait_until SECONDS COMMAND...: reruns the command (quietly) until it succeeds.
wait_until() {
  local limit=$1 start=$SECONDS
  shift
  while ! "$@" >/dev/null 2>&1; do
    if [ $((SECONDS - start)) -ge "$limit" ]; then return 1; fi
    sleep 0.1
  done
}
# found NAME [nsctl options]: the object published as Demo.Live.NAME is bound
# (its full path is Demo.Live.NAME.<pid>.<node id>; the kind svc belongs to
# the NAME level, so a wildcard over Demo.Live finds it).
found() {
  local name=$1
  shift
  "$nsctl" "$@" find 'Demo.Live.%' 2>/dev/null | grep -q "Demo\.Live\.$name\."
}
# publish NAME SERVERKEY PORT: a background "nsctl publish" of the factory
# object of the server on PORT (any live reference will do) under
# Demo.Live.NAME, through SERVERKEY.
publish() {
  "$nsctl" --verbose --server "$2" publish "Demo.Live.$1" --kind svc \
    "corbaloc:iiop:1.2@127.0.0.1:$3/TEVSFactory" >"$work/publish-$1.log" 2>"$work/publish-$1.err" &
  pids+=($!)
  publish_pid=$!
  wait_until 10 grep -q published "$work/publish-$1.log" || { cat "$work/publish-$1.err" >&2; exit 1; }
  sed 's/^/    /' "$work/publish-$1.log"
}

step "server restart: publish two names with nsctl publish"
export NSCLIENT_SERVER="127.0.0.1:$port"
publish Printer "$NSCLIENT_SERVER" "$port"
printer_pid=$publish_pid
publish Scanner "$NSCLIENT_SERVER" "$port"
run status
run find 'Demo.Live.%' --check
run list Demo.Live

step "kill -9 nsserver and restart it empty on the same port"
kill_nsserver "$server_pid"
start_nsserver "$port"
server_pid=$started_pid
run list Demo.Live || true
began_ms=$(date +%s%3N)
if wait_until 15 found Scanner; then
  wait_until 5 found Printer || true
  step "the names came back by themselves after $(($(date +%s%3N) - began_ms)) ms"
else
  step "the names did not come back within 15 s"
  failures=$((failures + 1))
fi
run list Demo.Live || true

step "SIGTERM to the Printer publisher: it unregisters and exits"
kill -TERM "$printer_pid"
wait "$printer_pid" && echo "    publish exited with status 0"
sed 's/^/    /' "$work/publish-Printer.log"
run find 'Demo.Live.%' || true
unset NSCLIENT_SERVER

step "failover: three members of cluster @demo"
members=()
while [ ${#members[@]} -lt 3 ]; do
  candidate=$(free_port) || { echo "demo: no free port found" >&2; exit 1; }
  [[ " ${members[*]} " == *" $candidate "* ]] || members+=("$candidate")
done
declare -A member_pid
for p in "${members[@]}"; do
  others=()
  for q in "${members[@]}"; do [ "$q" = "$p" ] || others+=(--member "127.0.0.1:$q"); done
  start_nsserver "$p" --cluster demo "${others[@]}"
  member_pid[$p]=$started_pid
  echo "    member 127.0.0.1:$p (pid $started_pid)"
done
# Connecting once by a member's name puts the cluster into the cache.
"$nsctl" --server "127.0.0.1:${members[0]}" status >/dev/null
run --server @demo status
# The published object is the factory of the first server (still running
# on $port): it outlives the member that is killed below, so the survivor
# shows it alive.
publish Plotter @demo "$port"
connected=$(sed -n 's/^published .* on \([^ ;]*\).*/\1/p' "$work/publish-Plotter.log")
run --server "$connected" find 'Demo.Live.%'
connected_port=${connected##*:}
step "kill -9 the connected member $connected"
kill_nsserver "${member_pid[$connected_port]}"
survivor_has_names() {
  for p in "${members[@]}"; do
    [ "$p" = "$connected_port" ] && continue
    found Plotter --server "127.0.0.1:$p" && {
      echo "$p"
      return 0
    }
  done
  return 1
}
began=$SECONDS
survivor=""
while [ $((SECONDS - began)) -lt 15 ]; do
  survivor=$(survivor_has_names) && break
  sleep 0.2
done
if [ -n "$survivor" ]; then
  step "the handle moved: the name reappeared on 127.0.0.1:$survivor after $((SECONDS - began)) s"
  run --server "127.0.0.1:$survivor" find 'Demo.Live.%' --check
  if ! "$nsctl" --server "127.0.0.1:$survivor" find 'Demo.Live.Plotter%' --check 2>/dev/null |
    grep -q ' alive$'; then
    step "the published object is not reachable"
    failures=$((failures + 1))
  fi
  run --server "127.0.0.1:$survivor" list Demo
  run --server @demo status
else
  step "the name did not reappear on a surviving member within 15 s"
  failures=$((failures + 1))
fi

echo
if [ "$failures" -eq 0 ]; then
  echo "demo: all steps succeeded"
else
  echo "demo: $failures recovery step(s) failed"
  exit 1
fi
