#!/usr/bin/env bash
# Bootstraps, builds and runs every test with CTest.
#   scripts/test.sh             build/      (BUILD_DIR overrides)
#   scripts/test.sh --sanitize  build-asan/ under AddressSanitizer + UBSan
#   scripts/test.sh --tsan      build-tsan/ under ThreadSanitizer, built with
#                               Clang and its thread-safety analysis of the
#                               lock annotations as errors
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

mode=""
options=()
case "${1:-}" in
  --sanitize) mode=address; default_dir=build-asan ;;
  --tsan)
    mode=thread
    default_dir=build-tsan
    options=(-DCMAKE_CXX_COMPILER=clang++ -DNSCLIENT_THREAD_SAFETY=ON)
    ;;
  "") default_dir=build ;;
  *) echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac
build_dir=${BUILD_DIR:-$default_dir}

scripts/bootstrap.sh

cmake -S . -B "$build_dir" -DNSCLIENT_SANITIZE="$mode" "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

if [ "$mode" = address ]; then
  # Leaks are errors, except omniORB's own process-lifetime allocations
  # (scripts/lsan-suppressions.txt).
  source scripts/sanitizer-env.sh
fi
if [ "$mode" = thread ]; then
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
fi

cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600
