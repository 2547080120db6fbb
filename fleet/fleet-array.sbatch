#!/bin/bash
# One task of a fleet's job array: fleet-task.sh on a node of its own. fleet-submit.sh submits
# it; the settings below are its defaults, and sbatch's command line overrides them.
#SBATCH --job-name=meridian-fleet
#SBATCH --exclusive
#SBATCH --nodes=1
#SBATCH --ntasks=1
#
# Arguments: RESULTS [rank options...]. MERIDIAN_FLEET_DIR names the folder of fleet-task.sh
# (sbatch runs a copy of this script, so its own folder is not known), MERIDIAN_CLI the
# meridian_cli to run (else the one on PATH).
set -euo pipefail
results=$1
shift
exec "${MERIDIAN_FLEET_DIR:?names the folder of fleet-task.sh}/fleet-task.sh" --results "$results" -- "$@"
