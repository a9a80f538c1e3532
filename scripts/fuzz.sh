#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with Clang in build-fuzz/ and
# runs each for a bounded time on its seed corpus.
#   scripts/fuzz.sh                    every target, 60 s each
#   FUZZ_SECONDS=N scripts/fuzz.sh     N seconds each
#   scripts/fuzz.sh nckey server_key   only these targets
#   BUILD_DIR overrides build-fuzz/
# Inputs that reach new code go to <build>/corpus/<target>/ (the seeds in
# tests/fuzz/<target>/corpus/ are only read). A crash, a failed check or a
# sanitizer report stops that target, leaves the input in
# <build>/crashes/<target>/ and makes the script fail after the others ran.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
all_targets=(dotted_path server_key cluster_cache nckey)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [ -d "tests/fuzz/$t" ] || { echo "fuzz: no target '$t' (have: ${all_targets[*]})" >&2; exit 2; }
done

scripts/bootstrap.sh

cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DNSCLIENT_FUZZ=ON \
  -DNSCLIENT_BUILD_TESTS=OFF -DNSCLIENT_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"
  crashes="$build_dir/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  echo "fuzz: $t for ${seconds} s"
  if ! "$build_dir/bin/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "tests/fuzz/$t/corpus" >"$build_dir/fuzz_$t.log" 2>&1; then
    failed+=("$t")
    tail -n 40 "$build_dir/fuzz_$t.log" >&2
    echo "fuzz: $t failed; input in $crashes/, log in $build_dir/fuzz_$t.log" >&2
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$build_dir/fuzz_$t.log" |
      sed "s/^/fuzz: $t /"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds} s each without a failure"
