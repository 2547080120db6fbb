#!/usr/bin/env bash
# Installs everything Meridian needs to build, test and screenshot on Debian 12 (x86_64):
# the i386 multiarch toolchain, Qt 6 (with Qt Charts) and the test frameworks for i386, the
# header-only JSON and command-line libraries, Google Benchmark's comparison tool, Xvfb and
# ImageMagick, and what the man pages and the Debian packages are made and checked with
# (help2man, man-db, dpkg-dev for dpkg-shlibdeps, lintian, desktop-file-utils,
# bash-completion), and the source checks (clang-format, cppcheck, the 32-bit
# UndefinedBehaviorSanitizer runtime), and the one-node Slurm cluster of the fleet test (slurm-wlm,
# munge) with the YAML parser that checks the CI-runner template.
# Quick when everything is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  g++-multilib cmake make git file ninja-build pkg-config
  qt6-base-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  xvfb xauth x11-utils imagemagick valgrind
  locales python3
  qt6-charts-dev:i386 libqt6opengl6-dev:i386 qt6-svg-dev:i386 xdotool
  nlohmann-json3-dev libcli11-dev
  libbenchmark-tools python3-scipy python3-numpy
  help2man man-db lintian desktop-file-utils bash-completion dpkg-dev binutils
  chromium
  clang-format cppcheck lib32ubsan1
  slurm-wlm munge python3-yaml
  libseccomp-dev:i386
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
for p in "${PACKAGES[@]}"; do
  name=$p
  case "$p" in *:*) ;; *) name="$p:$(dpkg --print-architecture)";; esac
  if ! dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q "install ok installed"; then
    # architecture-independent packages are registered without an architecture suffix
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
