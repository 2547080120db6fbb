#!/bin/bash
# The merge of a fleet's results, submitted by fleet-submit.sh with --dependency=afterany on the
# job array, so that it runs when every task has ended, however it ended.
#SBATCH --job-name=meridian-fleet-merge
#SBATCH --nodes=1
#SBATCH --ntasks=1
#
# Arguments: RESULTS ARRAY_JOB_ID TASKS. MERIDIAN_REPORT names meridian_report (else the one on
# PATH). Writes RESULTS/merged/: report.html (carrying the chart), chart.svg, report.md, report.json,
# and tasks.txt naming every task of the array with its result folder or "no result".
set -euo pipefail
trap '' PIPE XFSZ
if [ $# -ne 3 ]; then
    echo "usage: fleet-merge.sbatch RESULTS ARRAY_JOB_ID TASKS" >&2
    exit 2
fi
results=$1
job=$2
tasks=$3
report=${MERIDIAN_REPORT:-$(command -v meridian_report || true)}
case "$tasks" in '' | *[!0-9]*) echo "fleet-merge: TASKS is a count: $tasks" >&2; exit 2 ;; esac
# A job id as fleet-task.sh names its folders (letters, digits, _ . -): it goes into the
# Markdown report as it is.
case "$job" in '' | *[!A-Za-z0-9_.-]*) echo "fleet-merge: not a job id: $job" >&2; exit 2 ;; esac

if [ -z "$report" ] || [ ! -x "$report" ]; then
    echo "fleet-merge: no meridian_report (MERIDIAN_REPORT or PATH)" >&2
    exit 2
fi

merged="$results/merged"
mkdir -p -- "$merged"
# The finished runs only: RESULTS/<tag>/<run>/; .partial and merged are left out.
inputs=()
while IFS= read -r -d '' file; do
    inputs+=("$file")
done < <(find "$results" -mindepth 3 -maxdepth 3 -type f \
    \( -name '*.json' -o -name 'StrCopy_*_Validation_*.txt' \) \
    -not -path "$results/.*" -not -path "$merged/*" -print0 | sort -z)

{
    echo "Tasks of job $job:"
    for ((t = 0; t < tasks; t++)); do
        found=$(grep -Flx "task ${job}_$t" "$results"/*/*/fleet-task.txt 2>/dev/null | head -n 1 || true)
        if [ -n "$found" ]; then
            echo "${job}_$t finished: ${found%/fleet-task.txt}"
        else
            echo "${job}_$t no result"
        fi
    done
} >"$merged/tasks.txt.tmp"
mv -f -- "$merged/tasks.txt.tmp" "$merged/tasks.txt"
cat -- "$merged/tasks.txt"

if [ ${#inputs[@]} -eq 0 ]; then
    echo "fleet-merge: no task left a result" >&2
    exit 1
fi
rc=0
timeout 600 "$report" --format html --out "$merged/report.html" --chart "$merged/chart.svg" \
    "${inputs[@]}" || rc=$?
timeout 600 "$report" --format markdown --out "$merged/report.md" "${inputs[@]}" || rc=$?
timeout 600 "$report" --format json --out "$merged/report.json" "${inputs[@]}" || rc=$?
# The Markdown also names the tasks that left no result.
if grep -q ' no result$' "$merged/tasks.txt"; then
    {
        printf '\n## Tasks that left no result\n\n'
        grep ' no result$' "$merged/tasks.txt" | sed 's/ no result$//; s/^/- /'
    } >>"$merged/report.md"
fi
exit $rc
