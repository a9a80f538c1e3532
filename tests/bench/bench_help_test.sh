#!/usr/bin/env bash
# scripts/bench.sh --help prints its usage and exits 0 without doing
# anything: no package installation, no build, no server, no files. The
# commands it would run first are stubs here that record any call.
set -u
script="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nsclient-bench-help.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/stubs"
for command in apt-get sudo cmake gnuplot dpkg-query nsserver; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 0\n' "$command" "$scratch" \
    >"$scratch/stubs/$command"
  chmod +x "$scratch/stubs/$command"
done
status=0
for option in --help -h; do
  output=$(PATH="$scratch/stubs:$PATH" BUILD_DIR="$scratch/build" RESULTS_DIR="$scratch/results" \
    bash "$script" $option 2>&1)
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "FAIL: $option exited with $code"
    status=1
  fi
  if ! grep -q '^usage: scripts/bench.sh' <<<"$output"; then
    echo "FAIL: $option printed no usage: $output"
    status=1
  fi
done
if [ -e "$scratch/called" ]; then
  echo "FAIL: --help ran: $(cat "$scratch/called")"
  status=1
fi
for made in build results; do
  if [ -e "$scratch/$made" ]; then
    echo "FAIL: --help made $made"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
