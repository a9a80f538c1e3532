#!/usr/bin/env bash
# Runs the timing-sensitive tests (cluster failover, probes, recovery,
# bounded waits, frozen servers and objects, the model tests) again and again under
# AddressSanitizer + UBSan while a CPU hog keeps every core busy, and
# counts the runs that failed. A test that only passes on an idle machine
# shows up here.
#   scripts/stress-tests.sh [RUNS]      RUNS defaults to 50
# Builds in build-asan/ (BUILD_DIR overrides); the log of each failed run
# is kept in $BUILD_DIR/stress-logs/. The hogs are stopped when the script
# ends, however it ends. Exit status 1 when any run failed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

runs=${1:-50}
case "$runs" in
  '' | *[!0-9]*) echo "usage: $0 [RUNS]" >&2; exit 2 ;;
esac
build_dir=${BUILD_DIR:-build-asan}
filter=${STRESS_FILTER:-'ClusterFailover.*:ClusterHandle.*:ClusterFixture.*:TwoMemberCluster.*:Probe.*:Recovery.*:BoundedWaits.*:FrozenObject.*:SearchFailure.*:HostLookups.*:Faults/ModelRegression.*:ModelProperty.*:ConcurrentTerm.*'}

scripts/bootstrap.sh
cmake -S . -B "$build_dir" -DNSCLIENT_SANITIZE=address >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target api_tests nsserver
source scripts/sanitizer-env.sh

hogs=()
stop_hogs() {
  local pid
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${hogs[@]}"; do wait "$pid" 2>/dev/null || true; done
  hogs=()
}
trap stop_hogs EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  hogs+=("$!")
done

logs="$build_dir/stress-logs"
mkdir -p "$logs"
failed=0
start=$SECONDS
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  if "$build_dir/bin/api_tests" --gtest_filter="$filter" >"$log" 2>&1; then
    rm -f "$log"
    echo "stress: run $run/$runs passed"
  else
    failed=$((failed + 1))
    echo "stress: run $run/$runs FAILED (log: $log)"
    grep -E '^\[  FAILED  \]' "$log" | sort -u || true
  fi
done
stop_hogs
echo "stress: $runs runs, $failed failed, $((SECONDS - start)) s, $(nproc) cores busy"
[ "$failed" -eq 0 ]
