#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks the installed
# files, compiles every include form of the public headers with the flags
# that pkg-config gives for nsclient, and builds and runs an outside
# program with them: once through LD_LIBRARY_PATH, once through the rpath
# that the README shows.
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
         "$includedir/nsclient/nsclient.hpp" "$libdir/pkgconfig/nsclient.pc" "$libdir/libnsclient.so"; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# The operator's tool and the naming server come along and run from the
# installed tree.
for tool in nsctl nsserver; do
  [ -x "$prefix/bin/$tool" ] || fail "not installed: bin/$tool"
  LD_LIBRARY_PATH="$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$prefix/bin/$tool" --help \
    >/dev/null || fail "the installed $tool does not run"
done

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
# has_dir FLAG DIR FLAGS: FLAGS hold FLAG followed by DIR (as a real path).
has_dir() {
  local want
  want=$(realpath -m "$2")
  for d in $(tr ' ' '\n' <<<"$3" | sed -n "s|^$1||p"); do
    [ "$(realpath -m "$d")" = "$want" ] && return 0
  done
  return 1
}
has_dir -I "$prefix/$includedir" "$cflags" || fail "cflags lack the installed include dir"
has_dir -I "$prefix/$includedir/nsclient" "$cflags" || fail "cflags lack the installed header folder"
has_dir -L "$prefix/$libdir" "$libs" || fail "libs lack the installed lib dir"

# Every public header in both forms: <nsclient/x> and, for older
# programs, <x>.
for header in nsclient/nsclient.hpp nsclient/nsclient.h nsclient/nskey.h \
              nsclient.hpp nsclient.h nskey.h; do
  # shellcheck disable=SC2086  # the flags are word lists
  printf '#include <%s>\n' "$header" |
    "$cxx" -std=c++17 -Wall -Wextra -Werror $extra_flags -fsyntax-only -x c++ - $cflags ||
    fail "#include <$header> does not compile with pkg-config's flags"
done
echo "include forms: <nsclient/nsclient.hpp>, <nsclient/nsclient.h>, <nsclient/nskey.h>, <nsclient.hpp>, <nsclient.h>, <nskey.h>"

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

# The same program with the rpath of pkg-config's libdir runs without
# LD_LIBRARY_PATH.
rpath=$("${pc[@]}" --variable=libdir nsclient)
# shellcheck disable=SC2086  # the flags are word lists
"$cxx" -std=c++17 -Wall -Wextra -Werror $extra_flags -o "$work/consumer-rpath" "$consumer" \
  $cflags $libs "-Wl,-rpath,$rpath" || fail "the outside program does not build with the rpath"
env -u LD_LIBRARY_PATH "$work/consumer-rpath" || fail "the outside program failed with the rpath"
loaded=$(env -u LD_LIBRARY_PATH ldd "$work/consumer-rpath" | awk '/libnsclient/ { print $3 }')
[ "$(realpath -m "$(dirname "$loaded")")" = "$(realpath -m "$prefix/$libdir")" ] ||
  fail "with the rpath, the outside program loads libnsclient from '$loaded'"
echo "installed into $prefix: headers, library, pkg-config file, nsctl, nsserver; outside program ran"
