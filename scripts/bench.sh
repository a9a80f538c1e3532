#!/usr/bin/env bash
# Builds and runs the overhead benchmark: starts nsserver on a free
# loopback port, runs build/bin/nsclient_overhead against it (library calls
# against the raw omniORB calls that do the same server work, with the
# library's call timeout and without one; every phase 5 times in one
# process), stops the server, plots the results with their spread, and
# writes the table into docs/performance.md between its bench-table markers.
usage() {
  cat <<'EOF'
usage: scripts/bench.sh [--quick] [--no-readme] [--runs N] [nsclient_overhead options]
  Full run: builds nsclient_overhead and nsserver, starts nsserver on a free
  loopback port, runs every phase --runs times (default 5) and writes to
  bench-results/ (RESULTS_DIR):
    bench.csv          the rows: median of the runs' medians, lowest and highest
    bench_figures.csv  the single figures, likewise
    bench_curve.csv    the cost curve against registrations held
    bench_table.txt    the table as printed
    bench.png          the ratios and the cost curve with error bars (lowest
                       and highest run), with the machine, date and commit
  and replaces the table in docs/performance.md between its bench-table markers.
  --quick      small counts, a smoke run; docs/performance.md is left alone
  --no-readme  leave docs/performance.md alone
  --help       this text; nothing else is done
  BUILD_DIR overrides build/. Other options go to nsclient_overhead (see
  build/bin/nsclient_overhead --help). Installs gnuplot-nox when missing.
EOF
}

set -euo pipefail
quick=0
readme=1
args=()
for a in "$@"; do
  case "$a" in
    -h | --help)
      usage
      exit 0
      ;;
    --quick)
      quick=1
      readme=0
      args+=("$a")
      ;;
    --no-readme) readme=0 ;;
    *) args+=("$a") ;;
  esac
done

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
port=$(free_port) || {
  echo "bench: no free port found" >&2
  exit 1
}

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
  kill -0 "$server_pid" 2>/dev/null || {
    cat "$log" >&2
    exit 1
  }
  sleep 0.1
done
grep -q "ready" "$log" || {
  echo "bench: nsserver did not start" >&2
  exit 1
}

# What the figures depend on: the machine, how busy it was, the code.
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')
machine="$(nproc) CPUs, ${cpu:-unknown CPU}"
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit+changes"
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u '+%Y-%m-%d %H:%M UTC')
echo "bench: nsserver on 127.0.0.1:$port; $machine; load average $load_before"

"$build_dir/bin/nsclient_overhead" --port "$port" --csv "$results/bench.csv" \
  --figures "$results/bench_figures.csv" --curve "$results/bench_curve.csv" \
  --table "$results/bench_table.txt" "${args[@]}"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
note="$machine; $started; commit $commit; load average $load_before before, $load_after after"
plot_note="$machine\\n$started, commit $commit\\nload average $load_before before the run, $load_after after"
echo "bench: $note"

if command -v gnuplot >/dev/null 2>&1; then
  # The rows' two ratios with error bars (lowest and highest run), then the
  # cost per registration and its ratio against the registrations held.
  # Plain text labels (no enhanced text: "_" stays an underscore); every
  # axis spans the data it shows.
  rows=$(($(wc -l <"$results/bench.csv") - 1))
  first=$(awk -F, 'NR==2 {print $1}' "$results/bench_curve.csv")
  last=$(awk -F, 'END {print $1}' "$results/bench_curve.csv")
  gnuplot <<EOS
set terminal png noenhanced size 1100,1400
set output "$results/bench.png"
set datafile separator ","
set multiplot layout 3,1 title "nsclient against raw omniORB calls on nsserver over loopback\nmedians of the runs, bars from the lowest to the highest run\n$plot_note"
set key top left
set grid ytics
set xrange [0.5:$rows + 0.5]
set autoscale yfix
set offsets 0, 0, graph 0.08, graph 0.08
set xtics rotate by -20 left
set ylabel "library / raw (median)"
plot "$results/bench.csv" skip 1 using (\$0 + 0.9):11:12:13:xtic(1) with yerrorbars pt 7 title "against raw with the call timeout", \
     "" skip 1 using (\$0 + 1.1):14:15:16 with yerrorbars pt 5 title "against raw without a timeout", \
     1 with lines dashtype 2 title "equal cost"
set xtics norotate
unset xrange
set logscale x
set xrange [$first:$last]
set xlabel "registrations held by the handle"
set ylabel "microseconds per registration"
plot "$results/bench_curve.csv" skip 1 using 1:2:3:4 with yerrorlines title "NS_Register", \
     "" skip 1 using 1:5:6:7 with yerrorlines title "raw bind with the call timeout"
set ylabel "NS_Register / raw bind"
plot "$results/bench_curve.csv" skip 1 using 1:8:9:10 with yerrorlines title "library / raw", \
     1 with lines dashtype 2 title "equal cost"
unset multiplot
EOS
  echo "bench: wrote $results/bench.png"
else
  echo "bench: no gnuplot: no plot"
fi

if [ "$readme" -eq 1 ]; then
  # The documented table is this run's, between its markers.
  table_doc=docs/performance.md
  begin='<!-- bench-table:begin -->'
  end='<!-- bench-table:end -->'
  if grep -qF "$begin" "$table_doc" && grep -qF "$end" "$table_doc"; then
    block=$(mktemp "${TMPDIR:-/tmp}/nsclient-bench-table.XXXXXX")
    {
      echo "$begin"
      echo "Command: \`scripts/bench.sh\`; $note."
      echo
      echo '```'
      sed 's/[[:space:]]*$//' "$results/bench_table.txt"
      echo '```'
      echo "$end"
    } >"$block"
    awk -v begin="$begin" -v end="$end" -v block="$block" '
      $0 == begin { while ((getline line < block) > 0) print line; skip = 1; next }
      $0 == end { skip = 0; next }
      !skip { print }' "$table_doc" >"$table_doc.new"
    mv "$table_doc.new" "$table_doc"
    rm -f "$block"
    echo "bench: $table_doc table regenerated"
  else
    echo "bench: $table_doc has no bench-table markers; left alone" >&2
  fi
fi
echo "bench: wrote $results/bench.csv, $results/bench_figures.csv, $results/bench_curve.csv, $results/bench_table.txt"
