#!/bin/bash
# What one machine of a fleet contributes: meridian_cli validate and rank on this machine, their
# JSON and the machine's validation file.
#
#   fleet-task.sh --results DIR [--cli PATH] [--limit SECONDS] [--] [rank options...]
#
# The options after the script's own go to `meridian_cli rank` as they are (--filter,
# --candidate, --budget, --baseline, --workers, ...); --filter and --candidate also to
# `validate`, a relative FILE.so of --candidate made absolute. Unless they name --jobs, the task
# measures with as many jobs as it has CPUs: those of its affinity mask (what the scheduler gave
# it), at most SLURM_CPUS_PER_TASK where that is set.
#
# The files are written into DIR/.partial/<job>_<task>/ (MERIDIAN_FLEET_JOB and
# MERIDIAN_FLEET_TASK, else the Slurm array's job and task ids, else "local-<pid>" and 0) and that folder is renamed to DIR/<CPU tag>/<host>-<time>/ only after
# both programs ended normally (exit code 0, or 1 for entries that failed); the CPU tag is read
# from the name of the validation file meridian_cli wrote. An interrupted, killed or failed task
# leaves nothing outside DIR/.partial/. Each program is bounded by --limit seconds of wall-clock
# time (default 21600) and ended with its process group on SIGINT, SIGTERM and SIGHUP.
#
# Exit codes: 0 the results are in place, 1 a program failed or its output is missing, 2 wrong
# usage, 128+N ended by signal N.
set -euo pipefail
trap '' PIPE XFSZ # a write to a closed pipe or past the file size limit fails instead

usage() {
    sed -n '5p' "$0" | sed 's/^#   /usage: /' >&2
    exit 2
}

results=""
cli="${MERIDIAN_CLI:-}"
limit=21600
while [ $# -gt 0 ]; do
    case "$1" in
    --results) [ $# -ge 2 ] || usage; results=$2; shift 2 ;;
    --cli) [ $# -ge 2 ] || usage; cli=$2; shift 2 ;;
    --limit) [ $# -ge 2 ] || usage; limit=$2; shift 2 ;;
    --) shift; break ;;
    -h | --help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
done
[ -n "$results" ] || usage
case "$limit" in '' | *[!0-9]*) echo "fleet-task: --limit takes seconds: $limit" >&2; exit 2 ;; esac
if [ -z "$cli" ]; then
    cli=$(command -v meridian_cli || true)
fi
if [ -z "$cli" ] || [ ! -x "$cli" ]; then
    echo "fleet-task: no meridian_cli (give --cli PATH or MERIDIAN_CLI)" >&2
    exit 2
fi
cli=$(realpath -- "$cli")

# Only the characters of a folder name, so that no id can climb out of the results folder.
safe_name() {
    printf '%s' "$1" | tr -c 'A-Za-z0-9_.-' '_'
}

job=${MERIDIAN_FLEET_JOB:-${SLURM_ARRAY_JOB_ID:-${SLURM_JOB_ID:-local-$$}}}
task=${MERIDIAN_FLEET_TASK:-${SLURM_ARRAY_TASK_ID:-0}}
id="$(safe_name "$job")_$(safe_name "$task")"

# The CPUs this task may use.
cpus=$(nproc)
if [ -n "${SLURM_CPUS_PER_TASK:-}" ] && [ "${SLURM_CPUS_PER_TASK}" -lt "$cpus" ] 2>/dev/null; then
    cpus=$SLURM_CPUS_PER_TASK
fi
[ "$cpus" -ge 1 ] || cpus=1

# The programs run in the partial folder: a relative --candidate FILE.so is made absolute.
absolute() {
    case "$1" in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac
}
rank_args=()
validate_args=()
jobs_given=0
while [ $# -gt 0 ]; do
    case "$1" in
    --filter)
        [ $# -ge 2 ] || break
        rank_args+=("$1" "$2")
        validate_args+=("$1" "$2")
        shift
        ;;
    --candidate)
        [ $# -ge 2 ] || break
        rank_args+=("$1" "$(absolute "$2")")
        validate_args+=("$1" "$(absolute "$2")")
        shift
        ;;
    --filter=*)
        rank_args+=("$1")
        validate_args+=("$1")
        ;;
    --candidate=*)
        rank_args+=("--candidate=$(absolute "${1#--candidate=}")")
        validate_args+=("--candidate=$(absolute "${1#--candidate=}")")
        ;;
    --jobs | --jobs=*)
        jobs_given=1
        rank_args+=("$1")
        ;;
    *) rank_args+=("$1") ;;
    esac
    shift
done
# An option without its value is left for rank to refuse.
rank_args+=("$@")
if [ $jobs_given -eq 0 ]; then
    rank_args=(--jobs "$cpus" "${rank_args[@]}")
fi

mkdir -p -- "$results/.partial"
results=$(realpath -- "$results")
partial="$results/.partial/$id"
rm -rf -- "$partial"
mkdir -- "$partial"

child=""
# On a signal: the running program's group ended (timeout leads its own group), nothing moved.
on_signal() {
    local signal=$1 number=$2
    trap - INT TERM HUP
    if [ -n "$child" ]; then
        kill -s "$signal" -- "-$child" 2>/dev/null || kill -s "$signal" "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    echo "fleet-task $id: ended by SIG$signal; its files stay in $partial" >&2
    exit $((128 + number))
}
trap 'on_signal INT 2' INT
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP

# Runs meridian_cli with a wall-clock bound in the partial folder; 0 or 1 is a normal end.
run_cli() {
    local rc=0
    (cd -- "$partial" && exec timeout --kill-after=30 "$limit" "$cli" "$@") &
    child=$!
    wait "$child" || rc=$?
    child=""
    if [ $rc -gt 1 ]; then
        echo "fleet-task $id: meridian_cli $1 ended with $rc; nothing is kept" >&2
        exit 1
    fi
}

echo "fleet-task $id: $(hostname -s), $cpus CPUs, results in $results" >&2
run_cli validate --format json --out validate.json --result-files ${validate_args[@]+"${validate_args[@]}"}
run_cli rank --format json --out rank.json "${rank_args[@]}"

# The CPU tag from the validation file's name: StrCopy_<version>_Validation_<tag>.txt.
shopt -s nullglob
files=("$partial"/StrCopy_*_Validation_*.txt)
shopt -u nullglob
if [ ${#files[@]} -ne 1 ] || [ ! -s "$partial/validate.json" ] || [ ! -s "$partial/rank.json" ]; then
    echo "fleet-task $id: the validation file or the JSON is missing; nothing is kept" >&2
    exit 1
fi
if grep -q '"interrupted": *true' "$partial/rank.json" "$partial/validate.json"; then
    echo "fleet-task $id: a run was interrupted; nothing is kept" >&2
    exit 1
fi
name=${files[0]##*/}
tag=${name#StrCopy_*_Validation_}
tag=$(safe_name "${tag%.txt}")
host=$(safe_name "$(hostname -s)")
when=$(date -u +%Y%m%dT%H%M%SZ)
printf 'task %s\nhost %s\ntime %s\ncpus %s\n' "$id" "$host" "$when" "$cpus" >"$partial/fleet-task.txt"

mkdir -p -- "$results/$tag"
target="$results/$tag/$host-$when"
if [ -e "$target" ]; then
    target="$target-$id"
fi
# One rename of the whole folder: a merge sees all of the run or none of it.
mv -T -n -- "$partial" "$target"
if [ -e "$partial" ]; then
    echo "fleet-task $id: could not move the results to $target" >&2
    exit 1
fi
echo "fleet-task $id: results in $target" >&2
