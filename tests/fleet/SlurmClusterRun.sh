#!/usr/bin/env bash
# A fleet on a real one-node Slurm cluster: munged, slurmctld and slurmd started as root with a
# munge key, socket, configuration, state, pid files and logs of their own in a folder of the
# build tree, on free ports. Then
#   1. the fleet's template submitted as a job array of three tasks (three entries, a short
#      budget) and its merge job: three runs pooled into one processor's column group, every
#      entry validated, intervals present, the HTML report with its chart and the chart file
#      open in Chromium;
#   2. the same with the second task cancelled while it runs: nothing of it outside .partial/,
#      the merge pools the two that finished and names the cancelled one.
# At the end every job is cancelled, no slurmstepd is left and every daemon is stopped by its
# process id.
#   SlurmClusterRun.sh <build folder>
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
build=$(realpath "$1")
fleet="$build/fleet"
cli="$build/cli/meridian_cli"
report="$build/report/meridian_report"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the Slurm and munge daemons are started as root, and this is not root" >&2
    exit 77
fi
for program in munged slurmctld slurmd sbatch squeue scancel sinfo; do
    command -v "$program" >/dev/null ||
        die "$program is not installed (scripts/setup.sh installs slurm-wlm and munge)"
done
browser=$(command -v chromium || true)
[ -n "$browser" ] || die "chromium is not installed (scripts/setup.sh installs it)"

work="$build/tests/fleet/cluster"
# Daemons an earlier run left: stopped by the process ids it recorded, if they still are ours.
for daemon in slurmd slurmctld munged; do
    pidfile="$work/$daemon.pid"
    [ -s "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$work"; then
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    fi
done
rm -rf "$work"
mkdir -p "$work/state" "$work/spool" "$work/munge"
chmod 700 "$work/munge"

jobs_submitted=()
pids=()
# The slurmstepd processes of this cluster: those whose slurmd had its SLURM_CONF.
stepds() {
    local pid
    for pid in $(pgrep -x slurmstepd); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "SLURM_CONF=$work/slurm.conf" &&
            printf ' %s' "$pid"
    done
}
cleanup() {
    for job in ${jobs_submitted[@]+"${jobs_submitted[@]}"}; do
        scancel "$job" 2>/dev/null
    done
    # The steps end with their jobs: wait for this cluster's slurmstepd processes to go.
    for _ in $(seq 100); do
        [ -z "$(stepds)" ] && break
        sleep 0.1
    done
    if [ -n "$(stepds)" ]; then
        echo "FAIL: slurmstepd still runs after every job was cancelled:$(stepds)" >&2
        failures=$((failures + 1))
    fi
    # Newest first: slurmd, slurmctld, then munged.
    for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
        kill "${pids[$k]}" 2>/dev/null
        for _ in $(seq 100); do kill -0 "${pids[$k]}" 2>/dev/null || break; sleep 0.1; done
        kill -9 "${pids[$k]}" 2>/dev/null
        wait "${pids[$k]}" 2>/dev/null
    done
    rm -f "$work/munge/munge.key"
}
trap 'cleanup; [ "$failures" -eq 0 ] || exit 1' EXIT
trap 'exit 1' INT TERM HUP

# Starts a daemon in the foreground of a background job and records its process id.
start() {
    local name=$1
    shift
    "$@" >"$work/$name.out" 2>&1 &
    pids+=($!)
    echo $! >"$work/$name.pid"
}

# Why a daemon did not come up: its own log and what it printed.
reason() {
    local name=$1
    tail -n 5 "$work/$name.log" "$work/$name.out" 2>/dev/null | tr '\n' ' '
}

# --- munge: a key made for this test, its own socket
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket="$work/munge/munge.socket"
start munged munged --foreground --force --key-file="$work/munge/munge.key" \
    --socket="$socket" --pid-file="$work/munge/munged.pid" --log-file="$work/munged.log" \
    --seed-file="$work/munge/munge.seed"
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || die "munged did not start: $(reason munged)"

# --- two free ports, the configuration
read -r ctld_port slurmd_port < <(/usr/bin/python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s:
    x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
host=$(hostname -s)
node=$(slurmd -C 2>/dev/null | head -n 1)
case "$node" in NodeName=*) ;; *) die "slurmd -C gave no node line: $node" ;; esac
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=meridiantest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.daemon.pid
SlurmdPidFile=$work/slurmd.daemon.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=fleet Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF

start slurmctld slurmctld -D -i -f "$SLURM_CONF"
start slurmd slurmd -D -f "$SLURM_CONF"
up=""
for _ in $(seq 150); do
    state=$(sinfo -h -o %T 2>/dev/null | head -n 1)
    [ "$state" = idle ] && { up=1; break; }
    kill -0 "${pids[1]}" 2>/dev/null || die "slurmctld ended: $(reason slurmctld)"
    kill -0 "${pids[2]}" 2>/dev/null || die "slurmd ended: $(reason slurmd)"
    sleep 0.2
done
[ -n "$up" ] || die "the node is not idle after 30 s (sinfo: ${state:-no answer}): $(reason slurmctld) $(reason slurmd)"

# --- the fleet
export MERIDIAN_CLI="$cli" MERIDIAN_REPORT="$report"
filter='^(StrCopy_RTL_IA32|StrCopy_KY_IA32_5_c|StrCopy_TQZ_IA32_8_a)$'
submit() {
    local results=$1 out
    out=$("$fleet/fleet-submit.sh" --results "$results" --tasks 3 --partition fleet -- \
        --filter "$filter" --budget 0.05 --workers 4) || die "fleet-submit.sh failed: $out"
    array=$(sed -n 's/^array //p' <<<"$out")
    merge=$(sed -n 's/^merge //p' <<<"$out")
    [ -n "$array" ] && [ -n "$merge" ] || die "fleet-submit.sh named no jobs: $out"
    jobs_submitted+=("$array" "$merge")
}
# Waits until the job has left the queue, at most SECONDS.
wait_job() {
    local job=$1 seconds=$2
    for _ in $(seq $((seconds * 5))); do
        [ -z "$(squeue -h -j "$job" -o %T 2>/dev/null)" ] && return 0
        sleep 0.2
    done
    return 1
}
chrome() {
    timeout 60 "$browser" --headless --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$work/profile.$RANDOM" --no-sandbox "$@" 2>/dev/null
}
# The pooled report's machine groups, runs, validation and intervals, as one line per fact.
facts() {
    /usr/bin/python3 - "$1" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
b = doc["benchmark"]
print("groups", len(b["machines"]))
print("runs", len(b["machines"][0].get("pooled_runs", [])))
print("rows", len(b["rows"]))
for row in b["rows"]:
    c = row["machines"][0]
    ok = c and c["validation"] == "Passed" and c["relative_low"] is not None and \
        c["relative_high"] is not None and c["relative_low"] <= c["relative"] <= c["relative_high"]
    print("entry", row["entry"], "ok" if ok else "NOT %s" % c)
PY
}

# 1. three tasks, pooled
results1="$work/results1"
submit "$results1"
wait_job "$merge" 150 || die "the merge job did not end within 150 s: $(squeue -h 2>&1 | tr '\n' ' ')"
runs=$(find "$results1" -mindepth 3 -maxdepth 3 -name fleet-task.txt -not -path "$results1/.*" | wc -l)
[ "$runs" -eq 3 ] || fail "three tasks left $runs runs: $(cat "$results1"/.logs/* 2>/dev/null | tail -n 20)"
[ -s "$results1/merged/report.json" ] || die "no merged report: $(cat "$results1"/.logs/merge-* 2>/dev/null)"
got=$(facts "$results1/merged/report.json")
for expected in "groups 1" "runs 3" "rows 3" "entry StrCopy_RTL_IA32 ok" \
    "entry StrCopy_KY_IA32_5_c ok" "entry StrCopy_TQZ_IA32_8_a ok"; do
    grep -qx "$expected" <<<"$got" || fail "the pooled report lacks \"$expected\": $got"
done
for t in 0 1 2; do
    grep -q "^${array}_$t finished: " "$results1/merged/tasks.txt" ||
        fail "the merge does not name task $t as finished: $(cat "$results1/merged/tasks.txt")"
done
grep -q "3 runs pooled" "$results1/merged/report.md" || fail "the Markdown does not say 3 runs pooled"
dom=$(chrome --dump-dom "file://$results1/merged/report.html")
grep -q '<th>Runs</th>' <<<"$dom" && grep -q 'StrCopy_TQZ_IA32_8_a' <<<"$dom" ||
    fail "Chromium did not show the report's table"
# The page carries its chart as an SVG element.
grep -q '<svg' <<<"$dom" && grep -q 'Bench ratio per entry' <<<"$dom" ||
    fail "Chromium did not show the chart in the HTML report"
svg=$(chrome --dump-dom "file://$results1/merged/chart.svg")
grep -q '<svg' <<<"$svg" && grep -q 'Bench ratio per entry' <<<"$svg" ||
    fail "Chromium did not show the chart"
cp "$results1/merged/report.md" "$work/example-report.md"

# 2. the second task cancelled while it runs
results2="$work/results2"
submit "$results2"
running=""
for _ in $(seq 600); do
    [ "$(squeue -h -j "${array}_1" -o %T 2>/dev/null)" = RUNNING ] && { running=1; break; }
    sleep 0.1
done
[ -n "$running" ] || die "task 1 did not start within 60 s"
# Into its work: the partial folder holds its first output.
for _ in $(seq 100); do [ -d "$results2/.partial/${array}_1" ] && break; sleep 0.1; done
sleep 1
# What the last check looks for can be seen: the running task's slurmstepd.
[ -n "$(stepds)" ] || fail "no slurmstepd of this cluster is seen while a task runs"
scancel "${array}_1"
wait_job "$merge" 150 || die "the merge job did not end within 150 s after the cancel"
outside=$(grep -lx "task ${array}_1" "$results2"/*/*/fleet-task.txt 2>/dev/null)
[ -z "$outside" ] || fail "the cancelled task left results outside .partial/: $outside"
[ -d "$results2/.partial/${array}_1" ] || fail "the cancelled task left no partial folder"
runs=$(find "$results2" -mindepth 3 -maxdepth 3 -name fleet-task.txt -not -path "$results2/.*" | wc -l)
[ "$runs" -eq 2 ] || fail "two finished tasks left $runs runs"
grep -qx "${array}_1 no result" "$results2/merged/tasks.txt" ||
    fail "the merge does not name the cancelled task: $(cat "$results2/merged/tasks.txt")"
for t in 0 2; do
    grep -q "^${array}_$t finished: " "$results2/merged/tasks.txt" ||
        fail "the merge does not name task $t as finished"
done
grep -qx -- "- ${array}_1" "$results2/merged/report.md" ||
    fail "the Markdown report does not name the cancelled task"
got=$(facts "$results2/merged/report.json")
grep -qx "runs 2" <<<"$got" && grep -qx "groups 1" <<<"$got" ||
    fail "the two finished runs are not pooled into one group: $got"

finish "one-node Slurm: three tasks pooled into one group, a cancelled task left nothing outside .partial/ and was named by the merge"
