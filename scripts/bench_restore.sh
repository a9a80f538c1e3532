#!/usr/bin/env bash
# Builds and runs the restore benchmark (build/bin/nsclient_restore): how
# fast a handle's registrations come back after the name server is killed
# -9 and restarted empty, for one process over many cycles and for a storm
# of many processes, and how many remote calls an idle handle costs the
# server. The benchmark starts its own nsserver and omniNames processes on
# free loopback ports and stops them again.
#   scripts/bench_restore.sh                  everything, library defaults
#   scripts/bench_restore.sh --quick          small counts
#   scripts/bench_restore.sh --restore --cycles 10 --servers nsserver
#   NSCLIENT_CHECK_INTERVAL_MS=5000 scripts/bench_restore.sh --restore
# Library settings come from the environment (NSCLIENT_*), which the client
# processes inherit; every other argument goes to nsclient_restore (see
# --help). BUILD_DIR and RESULTS_DIR override build/ and bench-results/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}
results=${RESULTS_DIR:-bench-results}

scripts/bootstrap.sh
cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target nsclient_restore nsserver

mkdir -p "$results"
echo "bench_restore: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //');" \
  "NSCLIENT settings: $(env | grep '^NSCLIENT_' | tr '\n' ' ' || true)"
start=$(date +%s)
status=0
"$build_dir/bin/nsclient_restore" --out "$results" "$@" || status=$?
echo "bench_restore: took $(( $(date +%s) - start )) s; results in $results/:" \
  "$(cd "$results" && ls -- *.csv *.log 2>/dev/null | tr '\n' ' ')"
exit "$status"
