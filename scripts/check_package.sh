#!/usr/bin/env bash
# Checks a Debian package of the program (scripts/package.sh makes it): the files it installs
# and nothing else, its declared dependencies, a desktop entry desktops accept, icons of the
# sizes their names say, the udev rule, and a program that answers --version.
#   scripts/check_package.sh build-release/tavrin710_2.2_amd64.deb
set -euo pipefail
if [ $# -ne 1 ] || [ ! -f "$1" ]; then echo "usage: $0 PACKAGE.deb" >&2; exit 2; fi
deb=$(realpath "$1")
cd "$(dirname "$0")/.."
failures=0
fail() { echo "check_package: $*" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^project(tavrin710 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(dpkg-deb -f "$deb" Package)" = tavrin710 ] || fail "package name is not tavrin710"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "version $(dpkg-deb -f "$deb" Version), CMakeLists.txt says $version"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line, without their version bounds.
names=$(tr ',|' '\n' <<<"$depends" | awk 'NF {print $1}')
for lib in libserialport0 libc6 libstdc++6; do
  grep -Fqx "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done

icons=usr/share/icons/hicolor
expected=(usr/bin/tavrin710
          usr/share/applications/tavrin710.desktop
          "$icons/scalable/apps/tavrin710.svg"
          usr/lib/udev/rules.d/70-tavrin710-ft4222.rules)
sizes=(16 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("$icons/${s}x$s/apps/tavrin710.png"); done
# Regular files only (dpkg-deb -c marks them with a leading "-"), as "usr/...".
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 ~ /^-/ {sub(/^\.\//, "", $6); print $6}' <<<"$listing" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "files differ from the expected list (< expected, > in the package):"
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
fi
grep -Eq '^-rwxr-xr-x .* \./usr/bin/tavrin710$' <<<"$listing" ||
  fail "usr/bin/tavrin710 is not mode 0755"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

entry=$root/usr/share/applications/tavrin710.desktop
# Its hints count too: an entry without a main category lands in a catch-all menu.
remarks=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses the entry"
[ -z "$remarks" ] || fail "desktop-file-validate remarks: $remarks"
grep -qx 'Name=710 Tavrin2' "$entry" || fail "desktop entry: Name is not 710 Tavrin2"
grep -qx 'Exec=tavrin710' "$entry" || fail "desktop entry: Exec is not tavrin710"
grep -qx 'Icon=tavrin710' "$entry" || fail "desktop entry: Icon is not tavrin710"
grep -Eqx 'Categories=(.*;)?HamRadio;.*' "$entry" || fail "desktop entry: no HamRadio category"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for s in "${sizes[@]}"; do
  png=$root/$icons/${s}x$s/apps/tavrin710.png
  [ -f "$png" ] || continue
  head -c 8 "$png" | od -An -tx1 | tr -d ' \n' | grep -qx 89504e470d0a1a0a || fail "$png is not a PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${s}x$s" ] || fail "icon ${s}x$s is $dims"
done
grep -q '<svg' "$root/$icons/scalable/apps/tavrin710.svg" || fail "scalable icon is not SVG"

rule=$root/usr/lib/udev/rules.d/70-tavrin710-ft4222.rules
grep -Eq '^[^#]*ATTR\{idVendor\}=="0403".*ATTR\{idProduct\}=="601c".*TAG\+="uaccess"' "$rule" ||
  fail "udev rule does not give 0403:601c to the seat's user"

bin=$root/usr/bin/tavrin710
out=$("$bin" --version) || fail "the packaged program's --version failed"
[ "$out" = "710 Tavrin2 $version" ] || fail "the packaged program says '$out'"
sections=$(readelf -S "$bin")
! grep -q '\.debug_info' <<<"$sections" || fail "the packaged program carries debug information"
! grep -q '\.symtab' <<<"$sections" || fail "the packaged program is not stripped"

if [ $failures -gt 0 ]; then
  echo "check_package: $failures check(s) failed for $deb" >&2
  exit 1
fi
echo "package checked: $deb ($(du -k "$deb" | cut -f1) KiB, ${#expected[@]} files)"
