#!/usr/bin/env bash
# Builds and runs the overhead benchmark: starts nsserver on a free
# loopback port, runs build/bin/nsclient_overhead against it (library calls
# against the raw omniORB calls that do the same server work), stops the
# server, and plots the per-call cost (from 0) and the library/raw ratio
# against the number of registrations with gnuplot (installed here, not by
# the test bootstrap).
#   scripts/bench.sh                 full run; results in bench-results/
#   scripts/bench.sh --quick         small counts
#   BUILD_DIR, RESULTS_DIR override build/ and bench-results/; other
#   arguments go to nsclient_overhead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}
results=${RESULTS_DIR:-bench-results}

scripts/bootstrap.sh
if ! command -v gnuplot >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo -n); fi
  echo "bench: installing gnuplot-nox"
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -q --no-install-recommends \
    gnuplot-nox >/dev/null || echo "bench: gnuplot not installed; no plot" >&2
fi

cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target nsclient_overhead nsserver

. scripts/ports.sh
port=$(free_port) || { echo "bench: no free port found" >&2; exit 1; }

mkdir -p "$results"
log=$(mktemp "${TMPDIR:-/tmp}/nsclient-bench.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -f "$log"
}
trap cleanup EXIT

"$build_dir/bin/nsserver" --port "$port" --host 127.0.0.1 >"$log" 2>&1 &
server_pid=$!
for _ in $(seq 1 200); do
  grep -q "ready" "$log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q "ready" "$log" || { echo "bench: nsserver did not start" >&2; exit 1; }

echo "bench: nsserver on 127.0.0.1:$port; $(nproc) CPUs," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
"$build_dir/bin/nsclient_overhead" --port "$port" --csv "$results/bench.csv" \
  --curve "$results/bench_curve.csv" "$@"

if command -v gnuplot >/dev/null 2>&1; then
  # Plain text labels (no enhanced text: "_" stays an underscore), the cost
  # axis from 0 so that a few per cent look like a few per cent, and the
  # library/raw ratio against the registrations held below it.
  gnuplot <<EOS
set terminal png noenhanced size 900,900
set output "$results/bench_curve.png"
set datafile separator ","
set key autotitle columnhead
set multiplot layout 2,1 title "NS_Register against a raw bind of the same name, nsserver on loopback"
set logscale x
set xlabel "registrations held by the handle"
set key top left
set ylabel "microseconds per registration (median)"
set yrange [0:*]
plot "$results/bench_curve.csv" using 1:2 with linespoints title "NS_Register", \
     "" using 1:3 with linespoints title "raw bind"
set ylabel "NS_Register / raw bind (median)"
set yrange [0:*]
plot "$results/bench_curve.csv" using 1:(\$2/\$3) with linespoints title "library / raw", \
     1 with lines dashtype 2 title "equal cost"
unset multiplot
EOS
  echo "bench: wrote $results/bench.csv, $results/bench_curve.csv, $results/bench_curve.png"
else
  echo "bench: wrote $results/bench.csv, $results/bench_curve.csv (no gnuplot: no plot)"
fi
