#!/bin/bash
# Submits a fleet's ranking to Slurm: a job array of TASKS tasks, each running fleet-task.sh
# on a node of its own (--exclusive), and the merge job, which waits for all of them
# (--dependency=afterany) and writes RESULTS/merged/.
#
#   fleet-submit.sh --results DIR [--tasks N] [--partition P] [--constraint C] [--time T]
#                   [--sbatch-option OPT]... [--] [rank options...]
#
# --constraint picks nodes by feature (for example one processor type), --partition the
# partition; --sbatch-option passes one more option to both sbatch calls (repeatable). The
# rank options go to every task (--filter, --candidate, --budget, --jobs, ...). The programs are
# taken from MERIDIAN_CLI and MERIDIAN_REPORT, else from PATH. Prints the two job ids.
set -euo pipefail
here=$(dirname -- "$(realpath -- "$0")")
results=""
tasks=1
common=()
array_only=()
while [ $# -gt 0 ]; do
    case "$1" in
    --results | --tasks | --partition | --constraint | --time | --sbatch-option)
        if [ $# -lt 2 ]; then
            echo "fleet-submit: $1 needs a value" >&2
            exit 2
        fi
        ;;
    esac
    case "$1" in
    --results) results=$2; shift 2 ;;
    --tasks) tasks=$2; shift 2 ;;
    --partition) common+=("--partition=$2"); shift 2 ;;
    --constraint) array_only+=("--constraint=$2"); shift 2 ;;
    --time) common+=("--time=$2"); shift 2 ;;
    --sbatch-option) common+=("$2"); shift 2 ;;
    --) shift; break ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
done
if [ -z "$results" ]; then
    echo "fleet-submit: --results DIR is needed" >&2
    exit 2
fi
case "$tasks" in '' | *[!0-9]* | 0) echo "fleet-submit: --tasks takes a count: $tasks" >&2; exit 2 ;; esac
mkdir -p -- "$results/.logs"
results=$(realpath -- "$results")
export MERIDIAN_FLEET_DIR="$here"
array=$(sbatch --parsable --array="0-$((tasks - 1))" ${common[@]+"${common[@]}"} \
    ${array_only[@]+"${array_only[@]}"} --output="$results/.logs/task-%A_%a.log" \
    "$here/fleet-array.sbatch" "$results" "$@")
array=${array%%;*}
merge=$(sbatch --parsable --dependency="afterany:$array" ${common[@]+"${common[@]}"} \
    --output="$results/.logs/merge-%j.log" "$here/fleet-merge.sbatch" "$results" "$array" "$tasks")
merge=${merge%%;*}
echo "array $array"
echo "merge $merge"
