#!/bin/bash
# A parameter sweep as a Slurm job array: task K of N runs the grid's rows
# whose index is K modulo N, on the cores Slurm gives it.
#
#   sbatch --array=0-7 examples/sweep-slurm.sh grid.csv results
#
# The array must run from 0 to N-1; N is taken from it. When every task has
# finished, join the shards back into grid order:
#
#   vialpolicy-sweep --merge results/out.csv results/shard-*.csv
#
# or let Slurm do it once the array has succeeded:
#
#   job=$(sbatch --parsable --array=0-7 examples/sweep-slurm.sh grid.csv results)
#   sbatch --dependency=afterok:$job --wrap 'vialpolicy-sweep --merge results/out.csv results/shard-*.csv'
#
#SBATCH --job-name=vialpolicy-sweep
#SBATCH --array=0-7
#SBATCH --cpus-per-task=4
#SBATCH --mem-per-cpu=2G
#SBATCH --time=04:00:00
#SBATCH --output=vialpolicy-sweep-%A_%a.log
set -euo pipefail

grid=${1:?usage: sbatch --array=0-N-1 sweep-slurm.sh GRID.csv [FOLDER]}
folder=${2:-results}
mkdir -p "$folder"

shards=$((SLURM_ARRAY_TASK_MAX + 1))
vialpolicy-sweep "$grid" "$folder/shard-$SLURM_ARRAY_TASK_ID.csv" \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" --shard "$SLURM_ARRAY_TASK_ID/$shards"
