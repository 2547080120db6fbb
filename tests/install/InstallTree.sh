#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed programs with the build and the
# source tree hidden (each covered by an empty folder in a mount namespace of this test alone),
# so that nothing can come from them: the catalogue, a validation in worker processes, the
# version and help texts, the man pages, and the installed example project, which finds the
# installed CMake package and validates an own routine with Meridian::core and
# Meridian::core_guarded.
#   InstallTree.sh <build folder> <source folder>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

if ! unshare --mount true 2>/dev/null; then
    echo "SKIP: no mount namespace here (needs root), so the trees cannot be hidden" >&2
    exit 77
fi
work=$(mktemp -d /tmp/meridian_install_XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
# The script and the shell tests' helpers it sources, laid out as in tests/, since the source
# tree is hidden while it runs.
mkdir "$work/install" "$work/support"
cp "$here/InstalledRun.sh" "$work/install/"
cp "$here/../support/lib.sh" "$work/support/"
# The parent project is the installed example, as a routine author would copy it.
mkdir "$work/parent"
cp "$work/prefix/share/doc/meridian/examples/CMakeLists.txt" \
   "$work/prefix/share/doc/meridian/examples/validate_own_routine.cpp" "$work/parent/"
unshare --mount bash "$work/install/InstalledRun.sh" "$work" "$build" "$source"
