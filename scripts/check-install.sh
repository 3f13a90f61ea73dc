#!/usr/bin/env bash
# Installs a build tree into a fresh prefix and checks what lands there: the
# program, its private libraries out of other programs' reach, the desktop
# files, and that the installed program starts without LD_LIBRARY_PATH.
#
#   check-install.sh BUILD_DIR
#
# The start runs the release smoke test, which needs the private sound server
# (PULSE_SERVER set by test-sound-server.sh).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# GNUInstallDirs picks "lib" for a prefix outside /usr.
expected=(
  bin/belvane
  lib/belvane/libBelvaneCore.so
  lib/belvane/libBelvaneAudio.so
  share/applications/de.quillmark.Belvane.desktop
  share/icons/hicolor/scalable/apps/belvane.svg
  share/metainfo/belvane.metainfo.xml
)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# Nothing of Belvane's lies where other programs' linkers look.
while IFS= read -r stray; do
  fail "${stray#"$prefix"/} lies directly in the library folder"
done < <(find "$prefix/lib" -maxdepth 1 \( -type f -o -type l \))

runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
[ "$(runpath "$prefix/bin/belvane")" = '$ORIGIN/../lib/belvane' ] \
  || fail "bin/belvane's RUNPATH is '$(runpath "$prefix/bin/belvane")'"
[ "$(runpath "$prefix/lib/belvane/libBelvaneAudio.so")" = '$ORIGIN' ] \
  || fail "libBelvaneAudio.so's RUNPATH is '$(runpath "$prefix/lib/belvane/libBelvaneAudio.so")'"

home=$work/home
mkdir -p "$home/data" "$home/cache" "$home/config" "$home/tmp"
status=0
env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen TMPDIR="$home/tmp" \
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  timeout 60 "$prefix/bin/belvane" --release-smoke-test >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
[ "$(cat "$work/err")" = "BELVANE_READY" ] && [ "$(wc -c <"$work/err")" -eq 14 ] \
  || fail "the installed program wrote '$(cat "$work/err")' to standard error"

if [ "$failures" -ne 0 ]; then
  find "$prefix" -mindepth 1 | sed "s|^$prefix/|  |" >&2
  exit 1
fi
echo "installed layout and start checked"
