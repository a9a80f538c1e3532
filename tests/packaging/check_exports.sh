#!/usr/bin/env bash
# Checks the dynamic symbol table of the shared library: it defines exactly
# the NS_* functions that the public header declares, and nothing else
# (no C++ symbols, no helpers of the static parts).
#   check_exports.sh <libnsclient.so> <nsclient.h>
set -euo pipefail
lib=$1
header=$2

# Defined dynamic symbols; absolute symbols are version nodes, not code.
exported=$(nm -D --defined-only "$lib" | awk '$2 != "A" { print $3 }' | sed 's/@.*//' | sort -u)
declared=$(grep -v '^#define' "$header" | grep -oE '\bNS_[A-Za-z_]+[[:space:]]*\(' | tr -d '( \t' | sort -u)

status=0
if [ -z "$declared" ]; then
  echo "no NS_ functions found in $header" >&2
  exit 1
fi

not_ns=$(grep -v '^NS_' <<<"$exported" || true)
if [ -n "$not_ns" ]; then
  echo "exported symbols outside the NS_ interface:" >&2
  sed 's/^/  /' <<<"$not_ns" >&2
  status=1
fi

undeclared=$(comm -23 <(echo "$exported") <(echo "$declared"))
if [ -n "$undeclared" ]; then
  echo "exported but not declared in $(basename "$header"):" >&2
  sed 's/^/  /' <<<"$undeclared" >&2
  status=1
fi

missing=$(comm -13 <(echo "$exported") <(echo "$declared"))
if [ -n "$missing" ]; then
  echo "declared in $(basename "$header") but not exported:" >&2
  sed 's/^/  /' <<<"$missing" >&2
  status=1
fi

# Every exported NS_ function is a plain C function.
not_functions=$(nm -D --defined-only "$lib" | awk '$3 ~ /^NS_/ && $2 != "T" { print $3 " (" $2 ")" }')
if [ -n "$not_functions" ]; then
  echo "NS_ symbols that are not functions:" >&2
  sed 's/^/  /' <<<"$not_functions" >&2
  status=1
fi

# The nineteen functions of the interface, all still there, and the seven
# added beside them in 1.1.
for f in NS_InitNameService NS_DuplicateNameService NS_ReleaseNameService NS_TermNameService \
  NS_CheckValidity NS_Reconnect NS_GetLastError NS_GetCMSName NS_GetClusterName \
  NS_PrintNameServerContent NS_Register NS_Reregister NS_Unregister NS_Rename \
  NS_AddNextContext NS_FindNSItems NS_Release NS_ReregisterAll NS_UnregisterAll; do
  grep -qx "$f" <<<"$exported" || { echo "missing: $f" >&2; status=1; }
done
count=$(wc -l <<<"$exported")
if [ "$count" -ne 26 ]; then
  echo "expected 26 exported functions (19 and the 7 of 1.1), found $count" >&2
  status=1
fi

[ $status -eq 0 ] && echo "$(wc -l <<<"$exported") NS_ functions exported, as declared"
exit $status
