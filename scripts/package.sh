#!/usr/bin/env bash
# Builds the two Debian packages into build/packages/:
#   meridian_<version>_i386.deb         the programs, man pages, desktop entry, completion, docs
#   libmeridian-dev_<version>_i386.deb  the core libraries, headers and CMake package
# (set-up and build first, as scripts/build.sh does). Install them with
#   apt-get install ./build/packages/meridian_<version>_i386.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
rm -rf build/packages
cpack --config build/CPackConfig.cmake -B build/packages
rm -rf build/packages/_CPack_Packages
ls -1 build/packages/*.deb
