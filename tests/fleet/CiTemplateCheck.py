#!/usr/bin/python3
"""The CI-runner template of a fleet, read without any network: it parses as YAML, has one job
per runner label that runs the installed fleet-task.sh with the arguments docs/fleet.md names
and uploads its results, and a last job that waits for them, downloads every upload and runs the
merge over them.

    CiTemplateCheck.py <fleet source folder> <docs/fleet.md>
"""
import os
import shlex
import sys

try:
    import yaml
except ImportError:
    print("FAIL: no YAML parser (python3-yaml, installed by scripts/setup.sh)")
    sys.exit(1)

fleet, docs = sys.argv[1], sys.argv[2]
faults = []


def check(condition, text):
    if not condition:
        faults.append(text)


with open(os.path.join(fleet, "ci-matrix.yml"), encoding="utf-8") as f:
    workflow = yaml.safe_load(f)
with open(docs, encoding="utf-8") as f:
    documented = f.read()

env = workflow.get("env", {})
jobs = workflow.get("jobs", {})
check(env.get("FLEET") == "/usr/share/meridian/fleet",
      "FLEET is not the installed fleet folder: %r" % env.get("FLEET"))
check(set(jobs) == {"rank", "merge"}, "the jobs are %s, not rank and merge" % sorted(jobs))


def commands(job):
    """Each step's command line split as the shell splits it, with the step."""
    for step in job.get("steps", []):
        if "run" in step:
            yield step, shlex.split(step["run"])


rank = jobs.get("rank", {})
runners = rank.get("strategy", {}).get("matrix", {}).get("runner", [])
check(isinstance(runners, list) and len(runners) >= 2, "the matrix has fewer than two runners")
check(len(set(runners)) == len(runners), "a runner label is named twice")
check(rank.get("runs-on") == "${{ matrix.runner }}", "the rank job does not run on its label")
check(rank.get("strategy", {}).get("fail-fast") is False,
      "one runner's failure would cancel the others")
check(str(env.get("FLEET_TASKS")) == str(len(runners)),
      "FLEET_TASKS %r is not the %d runner labels" % (env.get("FLEET_TASKS"), len(runners)))
tasks = [(step, argv) for step, argv in commands(rank) if argv and
         argv[0].endswith("/fleet-task.sh")]
check(len(tasks) == 1, "the rank job runs fleet-task.sh %d times" % len(tasks))
for step, argv in tasks:
    check(argv[0] == "$FLEET/fleet-task.sh", "not the installed task script: " + argv[0])
    check(argv[1:4] == ["--results", "results", "--"],
          "the task's own arguments are %s, not --results results --" % argv[1:4])
    rank_options = argv[4:]
    for option in rank_options[::2]:
        check(option in ("--filter", "--budget", "--candidate", "--jobs", "--precision"),
              "not a rank option the task passes on: " + option)
        check("`%s`" % option in documented, "docs/fleet.md does not name " + option)
    check(step.get("env", {}).get("MERIDIAN_FLEET_JOB") == "${{ github.run_id }}" and
          step.get("env", {}).get("MERIDIAN_FLEET_TASK") == "${{ strategy.job-index }}",
          "the task is not named after the run and the runner's index")
uploads = [s for s in rank.get("steps", []) if str(s.get("uses", "")).startswith(
    "actions/upload-artifact@")]
check(len(uploads) == 1 and uploads[0].get("if") == "always()",
      "the results are not uploaded whatever the task's end")
if uploads:
    paths = uploads[0].get("with", {}).get("path", "").split()
    check("results/" in paths and "!results/.partial/" in paths,
          "the upload does not take results/ without .partial/: %s" % paths)
    check(uploads[0].get("with", {}).get("name") == "fleet-${{ strategy.job-index }}",
          "the uploads' names are not one per runner")

merge = jobs.get("merge", {})
check(merge.get("needs") == "rank" and merge.get("if") == "always()",
      "the merge does not wait for every runner, whatever their end")
downloads = [s for s in merge.get("steps", []) if str(s.get("uses", "")).startswith(
    "actions/download-artifact@")]
check(len(downloads) == 1 and downloads[0].get("with", {}).get("pattern") == "fleet-*" and
      downloads[0].get("with", {}).get("path") == "results",
      "the merge does not download every runner's results into results/")
merges = [argv for _, argv in commands(merge) if argv and argv[0].endswith("/fleet-merge.sbatch")]
check(merges == [["$FLEET/fleet-merge.sbatch", "results", "${{ github.run_id }}",
                  "$FLEET_TASKS"]],
      "the merge is not fleet-merge.sbatch results RUN_ID TASKS: %s" % merges)

# Every script a job calls is one of the fleet's own.
for job in jobs.values():
    for _, argv in commands(job):
        if argv and argv[0].startswith("$FLEET/"):
            check(os.access(os.path.join(fleet, argv[0][len("$FLEET/"):]), os.X_OK),
                  "the template calls a script the fleet does not have: " + argv[0])

for fault in faults:
    print("FAIL: " + fault)
sys.exit(1 if faults else 0)
