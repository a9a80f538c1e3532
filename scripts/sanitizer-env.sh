# Sourced by the scripts that run the AddressSanitizer build (test.sh
# --sanitize, stress-tests.sh): the sanitizers' options, each kept when the
# caller set it. Leaks are errors; the suppressions file names only
# omniORB's own allocations that live as long as the process.
sanitizer_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$sanitizer_root/scripts/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
