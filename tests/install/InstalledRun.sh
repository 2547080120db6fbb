#!/usr/bin/env bash
# The part of InstallTree.sh that runs in its own mount namespace, from a copy outside the trees.
#   InstalledRun.sh <work folder> <build folder> <source folder>
set -euo pipefail
work=$1 build=$2 source=$3
prefix=$work/prefix
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

for tree in "$build" "$source"; do
    mount -t tmpfs -o ro,size=1m meridian_hidden "$tree"
    [ -z "$(ls -A "$tree")" ] || die "$tree is still visible"
done
export PATH=$prefix/bin:/usr/bin:/bin
for program in "$prefix"/bin/*; do
    ! readelf -d "$program" | grep -q "R.*PATH" || die "$program has a library search path"
done
cd "$work"

lines=$(meridian_cli list | wc -l)
[ "$lines" = 75 ] || die "meridian_cli list gave $lines lines, not 75"
meridian_cli validate --filter RTL --jobs 2 >validate.txt || die "validate --filter RTL: exit $?"
grep -q "^StrCopy_RTL_IA32	0	Passed" validate.txt || die "validate: $(cat validate.txt)"
meridian_cli_guarded validate --filter '^StrCopy_RTL_IA32$' >validate_guarded.txt ||
    die "guarded validate: exit $?"
grep -q "Passed" validate_guarded.txt || die "guarded validate: $(cat validate_guarded.txt)"

[ "$(meridian --version | head -1)" = "meridian 3.8.0.1" ] ||
    die "meridian --version: $(meridian --version | head -1)"
meridian_guarded --version | grep -q "3.8.0.1" || die "meridian_guarded --version"
meridian_report --help >report_help.txt || die "meridian_report --help: exit $?"
grep -q "^Usage: meridian_report" report_help.txt || die "meridian_report --help: no usage"

# The fleet's task as installed, with the installed meridian_cli from PATH: one finished run.
fleet=$prefix/share/meridian/fleet
for script in fleet-task.sh fleet-submit.sh fleet-array.sbatch fleet-merge.sbatch; do
    [ -x "$fleet/$script" ] || die "$fleet/$script is not installed as a program"
done
[ -f "$fleet/ci-matrix.yml" ] || die "the CI-runner template is not installed"
"$fleet/fleet-task.sh" --results fleet -- --filter '^StrCopy_RTL_IA32$' --budget 0.01 --jobs 2 \
    2>fleet.log || die "the installed fleet task: $(cat fleet.log)"
runs=(fleet/*/*/rank.json)
[ ${#runs[@]} = 1 ] && [ -s "${runs[0]}" ] || die "the installed fleet task left no run: $(cat fleet.log)"

for page in meridian meridian_guarded meridian_cli meridian_cli_guarded meridian_report; do
    file=$prefix/share/man/man1/$page.1.gz
    [ -e "$file" ] || die "no man page $file"
    text=$(LC_ALL=C MANWIDTH=200 man -l "$file" 2>&1 | col -b)
    target=${page%_guarded}
    grep -q "^NAME" <<<"$text" || die "man -l $page: no NAME section"
    grep -q "^ *$target - " <<<"$text" || die "man -l $page: not the page of $target"
done

# The parent project, configured with the installed toolchain file and the installed package.
toolchain=$(echo "$prefix"/lib/*/cmake/Meridian/i386-toolchain.cmake)
[ -f "$toolchain" ] || die "no installed toolchain file"
cmake -S parent -B parent_build --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release >parent_configure.log 2>&1 ||
    { cat parent_configure.log >&2; die "the parent project does not configure"; }
cmake --build parent_build -j2 >parent_build.log 2>&1 ||
    { cat parent_build.log >&2; die "the parent project does not build"; }
for program in validate_own_routine validate_own_routine_guarded; do
    out=$(parent_build/$program) || die "$program: exit $?"
    [ "$out" = "MyStrCopy: Passed" ] || die "$program: $out"
done
echo "installed programs and package: all checks passed"
