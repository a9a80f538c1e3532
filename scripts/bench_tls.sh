#!/usr/bin/env bash
# Builds and runs the TLS cost benchmark (build/bin/nsclient_tls_cost): the
# time of one call on an open connection and the time to connect, over
# TLS and over plain IIOP, against two nsserver processes of the same
# build on free loopback ports, in one run. It makes its own certificates
# (openssl) in a temporary directory and removes them again.
#   scripts/bench_tls.sh                       20 rounds of 500 calls, 15 connects
#   scripts/bench_tls.sh --rounds 40 --calls 1000 --connects 30
# BUILD_DIR overrides build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}

scripts/bootstrap.sh
cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target nsclient_tls_cost nsserver
echo "bench_tls: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
"$build_dir/bin/nsclient_tls_cost" "$@"
