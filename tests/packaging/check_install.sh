#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks the installed
# files, and builds and runs an outside program with the flags that
# pkg-config gives for nsclient.
#   check_install.sh <build dir> <libdir> <includedir> <consumer.cc> <c++> [extra flags]
set -euo pipefail
build_dir=$1
libdir=$2
includedir=$3
consumer=$4
cxx=$5
extra_flags=${6:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/nsclient-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

for f in "$includedir/nsclient/nsclient.h" "$includedir/nsclient/nskey.h" \
         "$libdir/pkgconfig/nsclient.pc" "$libdir/libnsclient.so"; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# The operator's tool comes along and runs from the installed tree.
[ -x "$prefix/bin/nsctl" ] || fail "not installed: bin/nsctl"
LD_LIBRARY_PATH="$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$prefix/bin/nsctl" --help \
  >/dev/null || fail "the installed nsctl does not run"

# The development link and the runtime name both resolve to the library.
soname=$(readelf -d "$prefix/$libdir/libnsclient.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ -n "$soname" ] || fail "libnsclient.so has no SONAME"
[ -e "$prefix/$libdir/$soname" ] || fail "runtime name $soname not installed"

# The .pc file locates the prefix relative to itself, so the tree
# installed under a temporary prefix is found as it is.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
pc=(pkg-config)
"${pc[@]}" --exists nsclient || fail "pkg-config does not find nsclient"
cflags=$("${pc[@]}" --cflags nsclient)
libs=$("${pc[@]}" --libs nsclient)
echo "cflags: $cflags"
echo "libs:   $libs"
first_dir() { tr ' ' '\n' | sed -n "s|^$1||p" | head -n 1; }
[ "$(realpath -m "$(first_dir -I <<<"$cflags")")" = "$(realpath -m "$prefix/$includedir/nsclient")" ] ||
  fail "cflags lack the installed include dir"
[ "$(realpath -m "$(first_dir -L <<<"$libs")")" = "$(realpath -m "$prefix/$libdir")" ] ||
  fail "libs lack the installed lib dir"

# shellcheck disable=SC2086  # the flags are word lists
"$cxx" -std=c++17 -Wall -Wextra -Werror $extra_flags -o "$work/consumer" "$consumer" \
  $cflags $libs || fail "the outside program does not build"

# The program must run against the installed copy, not the build tree.
LD_LIBRARY_PATH="$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$work/consumer" ||
  fail "the outside program failed"
loaded=$(LD_LIBRARY_PATH="$prefix/$libdir" ldd "$work/consumer" | awk '/libnsclient/ { print $3 }')
case "$loaded" in
  "$prefix/$libdir/"*) ;;
  *) fail "the outside program loads libnsclient from '$loaded'" ;;
esac
echo "installed into $prefix: headers, library, pkg-config file, nsctl; outside program ran"
