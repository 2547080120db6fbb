#!/usr/bin/env bash
# Builds each layer probe of tests/layers/CMakeLists.txt and checks that it compiles or fails as
# its case says; a probe that must fail must fail for its include (the header not found), not
# for anything else.
#   LayerIncludes.sh BUILD_DIR TARGET:compiles|fails:HEADER ...
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
build=$1
shift
[ $# -gt 0 ] || die "no probes given"

for probe in "$@"; do
  IFS=: read -r target expect header <<< "$probe"
  output=$(cmake --build "$build" --target "$target" 2>&1)
  status=$?
  case $expect in
    compiles)
      [ "$status" -eq 0 ] || fail "$target does not compile (it includes $header):
$output"
      ;;
    fails)
      if [ "$status" -eq 0 ]; then
        fail "$target compiles, but its layer must not see $header"
      elif ! grep -qF "$header: No such file or directory" <<< "$output"; then
        fail "$target fails for another reason than $header not found:
$output"
      fi
      ;;
    *) die "$target: unknown expectation '$expect'" ;;
  esac
done
finish "$# layer probes compile or fail as their layers' include paths say"
