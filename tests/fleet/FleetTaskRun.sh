#!/usr/bin/env bash
# The fleet's task on this machine, without a scheduler: what it keeps after a normal end and
# where, which options reach validate and rank, the CPUs it takes as jobs, and that a failing,
# bounded or interrupted task leaves nothing outside .partial/; then the merge naming a task
# without a result.
#   FleetTaskRun.sh <build folder>
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
build=$(realpath "$1")
task="$build/fleet/fleet-task.sh"
merge="$build/fleet/fleet-merge.sbatch"
cli="$build/cli/meridian_cli"
work=$(mktemp -d /tmp/meridian_fleet_XXXXXX)
trap 'rm -rf "$work"' EXIT
filter='^(StrCopy_RTL_IA32|StrCopy_TQZ_IA32_8_a)$'
unset SLURM_ARRAY_JOB_ID SLURM_ARRAY_TASK_ID SLURM_JOB_ID SLURM_CPUS_PER_TASK

# Nothing but .partial/ in a results folder.
only_partial() {
    local extra
    extra=$(cd "$1" && find . -mindepth 1 -maxdepth 1 -not -name .partial)
    [ -z "$extra" ] || fail "$2: found outside .partial/: $extra"
}

# 1. A normal end, one CPU given by the scheduler, the job's name from the environment, an own
# routine named relative to the folder the task is started in; rank's --progress (passed on
# like every rank option) shows the jobs it was given.
own="$build/examples/libmystrcopy.so"
[ -f "$own" ] || die "no $own (the examples are part of the default build)"
mkdir "$work/own"
cp "$own" "$work/own/"
out=$(cd "$work" && MERIDIAN_FLEET_JOB=77 MERIDIAN_FLEET_TASK=4 SLURM_CPUS_PER_TASK=1 \
    "$task" --results R --cli "$cli" -- --filter "${filter%)\$}|MyStrCopy)\$" \
    --candidate own/libmystrcopy.so:MyStrCopy --budget 0.02 --progress 2>&1 | tr '\r' '\n')
rc=$? # the task's, through pipefail
[ $rc -eq 0 ] || fail "a normal task ended with $rc: $out"
grep -q "77_4: .*, 1 CPUs" <<<"$out" || fail "SLURM_CPUS_PER_TASK=1 did not give one CPU: $out"
grep -q "budget / 1 jobs" <<<"$out" || fail "rank was not given one job: $out"
runs=("$work"/R/*/*/)
[ ${#runs[@]} -eq 1 ] || fail "one task left ${#runs[@]} run folders"
run=${runs[0]%/}
tag=$(basename "$(dirname "$run")")
host=$(hostname -s)
[[ "$(basename "$run")" =~ ^$host-[0-9]{8}T[0-9]{6}Z$ ]] || fail "the run folder is not <host>-<time>: $run"
[ -s "$run/StrCopy_"*"_Validation_$tag.txt" ] 2>/dev/null ||
    fail "no validation file of the tag $tag in $run: $(ls "$run")"
/usr/bin/python3 - "$run" "$tag" <<'PY' || fail "the run's JSON is not what the task was asked for"
import json, sys
run, tag = sys.argv[1:]
validate = json.load(open(run + "/validate.json"))
rank = json.load(open(run + "/rank.json"))
ok = True
def expect(condition, text):
    global ok
    if not condition:
        print("FAIL: " + text, file=sys.stderr)
        ok = False
expect(sorted(e["name"] for e in validate["entries"]) ==
       ["MyStrCopy", "StrCopy_RTL_IA32", "StrCopy_TQZ_IA32_8_a"],
       "validate did not get the filter: %s" % [e["name"] for e in validate["entries"]])
expect(rank["context"]["cpu_tag"] == tag, "the folder's tag is not the ranking's")
benches = sorted({b["name"].split("/")[0] for b in rank["benchmarks"] if b["name"].endswith("/Bench_median")})
expect(benches == ["MyStrCopy", "StrCopy_RTL_IA32", "StrCopy_TQZ_IA32_8_a"], "rank did not get the filter: %s" % benches)
sys.exit(0 if ok else 1)
PY
grep -qx "task 77_4" "$run/fleet-task.txt" || fail "fleet-task.txt does not name the task"
[ -z "$(ls -A "$work/R/.partial")" ] || fail "a finished task left a partial folder"

# 2. rank refuses an option (exit code 2): nothing kept, the task says so and fails.
out=$(cd "$work" && MERIDIAN_FLEET_JOB=78 "$task" --results R2 --cli "$cli" -- \
    --filter "$filter" --budget nonsense 2>&1)
rc=$?
[ $rc -eq 1 ] || fail "a refused rank option gave $rc, not 1: $out"
only_partial "$work/R2" "refused option"
[ -d "$work/R2/.partial/78_0" ] || fail "the failed task's partial folder is gone"

# 3. The wall-clock bound ends a run that takes too long: nothing kept.
out=$(cd "$work" && MERIDIAN_FLEET_JOB=79 "$task" --results R3 --cli "$cli" --limit 1 -- \
    --filter "$filter" --budget 30 2>&1)
rc=$?
[ $rc -eq 1 ] || fail "a task beyond its bound gave $rc, not 1: $out"
only_partial "$work/R3" "bounded task"

# 4. SIGTERM while rank runs: the task ends by it (143), its programs with it, nothing kept.
(cd "$work" && exec env MERIDIAN_FLEET_JOB=80 "$task" --results R4 --cli "$cli" -- \
    --filter "$filter" --budget 30 >"$work/term.out" 2>&1) &
pid=$!
for _ in $(seq 300); do
    [ -e "$work/R4/.partial/80_0/validate.json" ] && break
    sleep 0.1
done
sleep 1
kill -TERM "$pid"
wait "$pid"
rc=$?
[ $rc -eq 143 ] || fail "SIGTERM gave $rc, not 143: $(cat "$work/term.out")"
only_partial "$work/R4" "terminated task"
# No process is left working in the task's folder.
left=""
for _ in $(seq 50); do
    left=""
    for proc in /proc/[0-9]*; do
        case "$(readlink "$proc/cwd" 2>/dev/null)" in "$work"/*) left+=" ${proc#/proc/}" ;; esac
    done
    [ -z "$left" ] && break
    sleep 0.1
done
[ -z "$left" ] || fail "processes of the terminated task remain:$left"

# 5. The merge over the first results, asked for three tasks of job 77: 77_4 is not among them.
mkdir -p "$work/M"
cp -r "$work/R/$tag" "$work/M/"
out=$(MERIDIAN_REPORT="$build/report/meridian_report" "$merge" "$work/M" 77 3 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "the merge ended with $rc: $out"
for t in 0 1 2; do
    grep -qx "77_$t no result" "$work/M/merged/tasks.txt" || fail "the merge does not name 77_$t"
done
for file in report.html chart.svg report.md report.json; do
    [ -s "$work/M/merged/$file" ] || fail "the merge wrote no $file"
done
grep -qx -- "- 77_1" "$work/M/merged/report.md" || fail "the Markdown does not name 77_1"

finish "the fleet's task keeps only finished runs, passes its options on, and the merge names missing tasks"
