#!/bin/bash
# Writes every deterministic output of a build into files, so that two builds can be compared
# with `diff -r`:
#   scripts/capture-outputs.sh BUILD_DIR OUT_DIR
#
# What it writes (one file per command; standard output, standard error and the exit code apart):
#   list/        meridian_cli list in text, json and csv (also with an own routine, and filtered)
#   validate/    meridian_cli validate of all 75 entries in text, json and csv
#   contract/    meridian_cli contract of all 75 entries in text, json and csv
#   help/        every --help, help SUBCOMMAND and --version of every program
#   usage/       what the programs say to wrong usage
#   window/      the validation file of `meridian -V` below its header lines (offscreen)
#   report/      meridian_report of the repository's test fixtures in every format, with
#                --detail and --all-blocks, of rankings, of a damaged file, and its charts
#
# Masked, because they change from run to run or from build folder to build folder:
#   - JSON "date" (the run's time), "mhz_per_cpu" and the "... MHz" in "cpu_text" (measured
#     at each start), "load_avg" (the machine's load), "num_cpus" and the "N CPU cores" in
#     "cpu_text" (the CPUs of the process's affinity set, which the caller's shell decides);
#   - the build folder's path (in "executable" and anywhere else) becomes <BUILD>;
#   - the -V file's header lines (run time, system, CPU and its measured frequency) are left
#     out; the entry lines from the first one on are kept as they are.
# The report's inputs are fixed files read through relative paths, so its outputs keep every
# field; only the build folder is masked there.
#
# MERIDIAN_JOBS (default 2) sets the worker processes of each validation; the validations run
# side by side.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR" >&2
    exit 2
fi

BUILD=$(cd "$1" && pwd) || exit 2
mkdir -p "$2" || exit 2
OUT=$(cd "$2" && pwd) || exit 2
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
FIXTURES="$SOURCE/tests/report/data"

CLI="$BUILD/cli/meridian_cli"
CLI_GUARDED="$BUILD/cli/meridian_cli_guarded"
REPORT="$BUILD/report/meridian_report"
WINDOW="$BUILD/app/meridian"
WINDOW_GUARDED="$BUILD/app/meridian_guarded"
OWN="$BUILD/examples/libmystrcopy.so"

for program in "$CLI" "$CLI_GUARDED" "$REPORT" "$WINDOW" "$WINDOW_GUARDED"; do
    if [ ! -x "$program" ]; then
        echo "$0: $program is missing; build first" >&2
        exit 2
    fi
done

export MERIDIAN_JOBS=${MERIDIAN_JOBS:-2}
export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
export TZ=UTC
unset DISPLAY WAYLAND_DISPLAY

WORK=$(mktemp -d) || exit 2
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home"
export XDG_STATE_HOME="$WORK/state"
mkdir -p "$HOME" "$XDG_STATE_HOME"

rm -rf "${OUT:?}"/list "$OUT"/validate "$OUT"/contract "$OUT"/help "$OUT"/usage "$OUT"/window \
    "$OUT"/report
mkdir -p "$OUT"/list "$OUT"/validate "$OUT"/contract "$OUT"/help "$OUT"/usage "$OUT"/window \
    "$OUT"/report

# Replaces the run's own values by fixed texts (see the head of this file). The report's
# outputs come from fixed files, so only the build folder is masked there (MASK=build).
MASK=all
mask() {
    if [ "$MASK" = build ]; then
        sed -e "s|$BUILD|<BUILD>|g"
        return
    fi
    sed -E \
        -e "s|$BUILD|<BUILD>|g" \
        -e 's/("date": )"[^"]*"/\1"<masked>"/' \
        -e 's/("mhz_per_cpu": )[0-9.]+/\1"<masked>"/' \
        -e 's/("load_avg": )\[[^]]*\]/\1"<masked>"/' \
        -e 's/("num_cpus": )[0-9]+/\1"<masked>"/' \
        -e 's/[0-9]+(\.[0-9]+)? MHz/<masked> MHz/g' \
        -e 's/, [0-9]+ CPU cores,/, <masked> CPU cores,/g'
}

# run NAME DIR COMMAND...: runs COMMAND in DIR, writes NAME.out, NAME.err (masked) and NAME.rc.
run() {
    local name=$1 dir=$2
    shift 2
    (cd "$dir" && "$@" < /dev/null > "$name.raw.out" 2> "$name.raw.err"
     echo $? > "$name.rc")
    mask < "$name.raw.out" > "$name.out"
    mask < "$name.raw.err" > "$name.err"
    rm -f "$name.raw.out" "$name.raw.err"
}

# ---- help and version texts
for program in "$CLI" "$CLI_GUARDED"; do
    base=$(basename "$program")
    run "$OUT/help/$base.help" "$WORK" "$program" --help
    run "$OUT/help/$base.h" "$WORK" "$program" -h
    run "$OUT/help/$base.version" "$WORK" "$program" --version
    run "$OUT/help/$base.help-help" "$WORK" "$program" help
    for sub in list validate contract benchmark compare rank help; do
        run "$OUT/help/$base.$sub.help" "$WORK" "$program" "$sub" --help
        run "$OUT/help/$base.help.$sub" "$WORK" "$program" help "$sub"
    done
done
run "$OUT/help/meridian_report.help" "$WORK" "$REPORT" --help
run "$OUT/help/meridian_report.h" "$WORK" "$REPORT" -h
run "$OUT/help/meridian_report.version" "$WORK" "$REPORT" --version
for program in "$WINDOW" "$WINDOW_GUARDED"; do
    base=$(basename "$program")
    run "$OUT/help/$base.help" "$WORK" "$program" --help
    run "$OUT/help/$base.h" "$WORK" "$program" -h
    run "$OUT/help/$base.version" "$WORK" "$program" --version
done

# ---- wrong usage
run "$OUT/usage/cli.no-subcommand" "$WORK" "$CLI"
run "$OUT/usage/cli.unknown-subcommand" "$WORK" "$CLI" frobnicate
run "$OUT/usage/cli.bad-format" "$WORK" "$CLI" list --format xml
run "$OUT/usage/cli.bad-filter" "$WORK" "$CLI" list --filter '('
run "$OUT/usage/cli.missing-candidate" "$WORK" "$CLI" list --candidate ./none.so
run "$OUT/usage/cli.help-unknown" "$WORK" "$CLI" help frobnicate
run "$OUT/usage/report.no-files" "$WORK" "$REPORT"
run "$OUT/usage/report.bad-format" "$WORK" "$REPORT" --format pdf x.txt
run "$OUT/usage/report.missing-file" "$WORK" "$REPORT" none.txt

# ---- list
for format in text json csv; do
    run "$OUT/list/list.$format" "$WORK" "$CLI" list --format "$format"
    run "$OUT/list/list-own.$format" "$WORK" "$CLI" list --format "$format" --candidate "$OWN:MyStrCopy=Own"
    run "$OUT/list/list-filter.$format" "$WORK" "$CLI" list --format "$format" --filter 'TQZ|_1_a$'
done
run "$OUT/list/list-guarded.text" "$WORK" "$CLI_GUARDED" list

# ---- validate and contract of all 75, the window's -V: side by side
for format in text json csv; do
    mkdir -p "$WORK/validate.$format" "$WORK/contract.$format"
    run "$OUT/validate/validate.$format" "$WORK/validate.$format" "$CLI" validate --format "$format" &
    run "$OUT/contract/contract.$format" "$WORK/contract.$format" "$CLI" contract --format "$format" &
done
run "$OUT/validate/validate-own.text" "$WORK" "$CLI" validate --candidate "$OWN:MyStrCopy=Own" --filter '^Own$' &
run "$OUT/contract/contract-own.text" "$WORK" "$CLI" contract --candidate "$OWN:MyStrCopy=Own" --filter '^Own$' &
mkdir -p "$WORK/window"
(cd "$WORK/window" && "$WINDOW" -V < /dev/null > "$WORK/window.out" 2> "$WORK/window.err"
 echo $? > "$OUT/window/meridian-V.rc") &
wait

# The entry lines start at the first line of the shape NAME TAB ALIGNMENT TAB VERDICT; the same
# holds for the run's standard output, whose header lines come first too.
ENTRIES='found || /^[^\t ]+\t[0-9A-F]\t/ { found = 1; print }'
awk "$ENTRIES" "$WORK/window.out" > "$OUT/window/meridian-V.stdout"
mask < "$WORK/window.err" > "$OUT/window/meridian-V.stderr"
files=("$WORK"/window/StrCopy_*_Validation_*.txt)
if [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ]; then
    basename "${files[0]}" | sed -E 's/_Validation_.*/_Validation_<CPU tag>.txt/' \
        > "$OUT/window/meridian-V.name"
    awk "$ENTRIES" "${files[0]}" > "$OUT/window/meridian-V.entries"
else
    echo "no single validation file: ${files[*]}" > "$OUT/window/meridian-V.entries"
fi

# ---- meridian_report of fixed inputs
MASK=build
mkdir -p "$WORK/report"
cp -r "$FIXTURES" "$WORK/report/data"
R="$WORK/report"
machines=(data/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt
    data/StrCopy_3.8.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt
    data/StrCopy_3.8.0_Validation_Blended_SSE2_AMD_F25_M17.txt
    data/StrCopy_3.8.0_Validation_Blended_SSE2_Intel_F6_M15.txt)
for format in markdown csv json html; do
    run "$OUT/report/machines.$format" "$R" "$REPORT" --format "$format" "${machines[@]}"
    run "$OUT/report/machines-detail.$format" "$R" "$REPORT" --format "$format" --detail "${machines[@]}"
    run "$OUT/report/machines-all-blocks.$format" "$R" "$REPORT" --format "$format" --all-blocks \
        "${machines[@]}"
    run "$OUT/report/one-machine.$format" "$R" "$REPORT" --format "$format" "${machines[1]}"
    run "$OUT/report/rank.$format" "$R" "$REPORT" --format "$format" data/rank/rank_alpha.json \
        data/rank/rank_beta.json
    run "$OUT/report/rank-detail.$format" "$R" "$REPORT" --format "$format" --detail \
        data/rank/rank_alpha.json data/rank/rank_beta.json
    run "$OUT/report/damaged.$format" "$R" "$REPORT" --format "$format" \
        data/damaged/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F16_M2.txt "${machines[0]}"
done
run "$OUT/report/out-file" "$R" "$REPORT" --out tables.md "${machines[@]}"
cp "$R/tables.md" "$OUT/report/out-file.md" 2> /dev/null
for chart in one-machine.svg one-machine.png machines.svg machines.png rank.svg rank.png; do
    case $chart in
        one-machine.*) inputs=("${machines[1]}") ;;
        machines.*) inputs=("${machines[@]}") ;;
        rank.*) inputs=(data/rank/rank_alpha.json data/rank/rank_beta.json) ;;
    esac
    run "$OUT/report/chart-$chart" "$R" "$REPORT" --chart "$chart" "${inputs[@]}"
    cp "$R/$chart" "$OUT/report/chart-$chart" 2> /dev/null
done

echo "captured into $OUT"
