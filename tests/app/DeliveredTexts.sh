#!/usr/bin/env bash
# The texts a delivered program carries, read from the program itself:
#   DeliveredTexts.sh PROGRAM
# 1. The version note in its file is file version and product version 3.8.0.1 (readelf -n).
# 2. Started on a display of its own (Xvfb), its window title shows version 3.8.0 and the build
#    settings "R- Q- O+": the default preset builds with range and overflow checks off and
#    optimisation on.
set -u
program=$(realpath "$1")
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
for tool in readelf xvfb-run xwininfo; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh)"; exit 1; }
done

# The note's description: file version, then product version, each as two little-endian 32-bit
# halves (major << 16 | minor, release << 16 | build).
bytes=$(readelf -n "$program" | awk '/^ *Meridian /{found=1; next}
  found && /description data:/{sub(/.*description data: */, ""); print; exit}')
read -r -a b <<< "$bytes"
if [ "${#b[@]}" -ne 16 ]; then
  fail "no 16-byte version note in $program: '$bytes'"
else
  half() { echo $((16#${b[$1 + 1]}${b[$1]})); }
  file_version="$(half 2).$(half 0).$(half 6).$(half 4)"
  product_version="$(half 10).$(half 8).$(half 14).$(half 12)"
  [ "$file_version" = "3.8.0.1" ] || fail "file version $file_version, expected 3.8.0.1"
  [ "$product_version" = "3.8.0.1" ] || fail "product version $product_version, expected 3.8.0.1"
  echo "version note: file $file_version, product $product_version"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Without arguments the window opens for interactive use; its title is read from the X server.
# shellcheck disable=SC2016 # the inner script expands its own variables
title=$(env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb xvfb-run -a bash -c '
  "$1" > program.out 2>&1 &
  pid=$!
  for _ in $(seq 150); do
    line=$(xwininfo -root -tree | grep -m1 "\"StrCopy Bencmark")
    [ -n "$line" ] && break
    sleep 0.2
  done
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  line=${line#*\"}
  printf "%s\n" "${line%%\": (*}"' title "$program")
echo "title: $title"
expected='^StrCopy Bencmark & Validation Tool for Tarnwick  Version 3\.8\.0   \([^ ()]+ with R- Q- O\+\) \([^()]+ : [^()]+\)$'
[[ "$title" =~ $expected ]] || fail "the title does not show version 3.8.0 and \"R- Q- O+\""
written=$(find . -mindepth 1 ! -name program.out)
[ -z "$written" ] || fail "the program wrote files: $written"
finish
