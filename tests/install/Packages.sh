#!/usr/bin/env bash
# The Debian packages as scripts/package.sh makes them (CPack), checked as Debian would: each
# installed file is in exactly one of the two packages (under /usr), nothing else is in them,
# the programs' dependencies came from their libraries, lintian reports no error and the desktop
# entry is valid.
#   Packages.sh <build folder>
set -euo pipefail
build=$(realpath "$1")
version=3.8.0.1
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

work=$(mktemp -d /tmp/meridian_packages_XXXXXX)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; die "cpack"; }
programs=$work/packages/meridian_${version}_i386.deb
dev=$work/packages/libmeridian-dev_${version}_i386.deb
[ -f "$programs" ] && [ -f "$dev" ] || die "packages missing: $(ls "$work/packages")"

for deb in "$programs" "$dev"; do
    [ "$(dpkg-deb -f "$deb" Architecture)" = i386 ] || die "$deb is not for i386"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || die "$deb: version"
done
[ "$(dpkg-deb -f "$programs" Package)" = meridian ] || die "package name of $programs"
[ "$(dpkg-deb -f "$dev" Package)" = libmeridian-dev ] || die "package name of $dev"
depends=$(dpkg-deb -f "$programs" Depends)
for library in libqt6widgets6 libqt6charts6 libqt6svg6 libc6 libstdc++6; do
    grep -q "$library" <<<"$depends" || die "meridian does not depend on $library: $depends"
done

# The files (and links) of a plain install, as paths under /usr, against the packages' lists.
cmake --install "$build" --prefix "$work/usr" >/dev/null
(cd "$work" && find usr \( -type f -o -type l \) | sed 's|^|/|' | sort) >"$work/installed.txt"
listed() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/ -> .*/, ""); print $NF }' | sed 's|^\./|/|' | sort; }
listed "$programs" >"$work/programs.txt"
listed "$dev" >"$work/dev.txt"
sort "$work/programs.txt" "$work/dev.txt" >"$work/packaged.txt"
[ -z "$(sort "$work/packaged.txt" | uniq -d)" ] || die "in both packages: $(uniq -d "$work/packaged.txt")"
diff "$work/installed.txt" "$work/packaged.txt" >&2 || die "installed files and package contents differ"
# The split: the programs and what a user reads with the programs, the core with the developer.
grep -qx /usr/bin/meridian_cli "$work/programs.txt" || die "meridian_cli is not in meridian"
grep -qx /usr/share/applications/meridian.desktop "$work/programs.txt" || die "desktop entry"
grep -q "^/usr/include/meridian/" "$work/dev.txt" || die "headers are not in libmeridian-dev"
grep -q "^/usr/lib/i386-linux-gnu/cmake/Meridian/MeridianConfig.cmake$" "$work/dev.txt" ||
    die "the CMake package is not in libmeridian-dev's multiarch folder"
! grep -q "^/usr/bin/" "$work/dev.txt" || die "programs in libmeridian-dev"

desktop-file-validate "$work/usr/share/applications/meridian.desktop" || die "desktop entry"
# lintian ends with 1 when it found an error, 2 when it could not check.
status=0
lintian --tag-display-limit 0 "$programs" "$dev" >"$work/lintian.txt" 2>&1 || status=$?
grep -v "root privileges" "$work/lintian.txt" || true
[ "$status" != 1 ] || die "lintian reports errors"
[ "$status" = 0 ] || die "lintian could not check the packages (exit $status)"
echo "packages: file lists, dependencies, lintian and desktop entry checked"
