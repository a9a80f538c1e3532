# shellcheck shell=bash
# Sourced by the tutorial tests: reading the README's blocks, so that the
# tests run what the README shows.
# readme_block README NAME: prints the first fenced block (``` ... ```)
# after the line "<!-- NAME -->"; fails when there is none.
readme_block() {
  awk -v marker="<!-- $2 -->" '
    state == 0 && $0 == marker { state = 1; next }
    state == 1 && /^```/ { state = 2; next }
    state == 2 && /^```/ { state = 3; exit }
    state == 2 { print }
    END { exit state == 3 ? 0 : 1 }' "$1"
}

# set_line TEXT NAME VALUE: TEXT with its line "NAME=..." replaced by
# "NAME=VALUE"; fails when TEXT has no such line.
set_line() {
  grep -q "^$2=" <<<"$1" || return 1
  NAME=$2 VALUE=$3 awk 'index($0, ENVIRON["NAME"] "=") == 1 { $0 = ENVIRON["NAME"] "=" ENVIRON["VALUE"] } { print }' <<<"$1"
}
