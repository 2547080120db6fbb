#!/usr/bin/env bash
# A routine author's project in a fresh folder: the parent CMakeLists.txt beside this script,
# the example routine, and this repository as its subfolder meridian/. It is configured with
# the i386 toolchain and with Qt, GoogleTest and Google Benchmark made unfindable, so it shows
# that the core configures, builds and runs with the core's own dependencies alone.
#   EmbeddedCore.sh <meridian source folder> <work folder>
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/project"
cp "$(dirname "$0")/parent/CMakeLists.txt" "$work/project/CMakeLists.txt"
cp "$source_dir/examples/validate_own_routine.cpp" "$work/project/"
ln -s "$source_dir" "$work/project/meridian"

cmake -S "$work/project" -B "$work/build" \
      --toolchain "$source_dir/cmake/i386-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$work/build" -j4 --target validate_own_routine meridian_core_guarded

# Nothing but the core was configured: no window program, no test or measuring program.
for target in meridian meridian_guarded crosscheck suite_run; do
    if cmake --build "$work/build" --target help | grep -qx "\.\.\. $target"; then
        echo "the parent project got target $target" >&2
        exit 1
    fi
done
"$work/build/validate_own_routine"
