#!/bin/bash
# A parameter sweep as a Slurm job array: task K of N runs the grid's rows
# whose index is K modulo N, on the cores Slurm gives it.
#
#   sbatch --array=0-7 examples/sweep-slurm.sh grid.csv results [--rules]
#
# Options after the folder (such as --rules, for the best last opening
# slot's columns) are passed on to every shard's sweep.
#
# The array must run from 0 to N-1 in steps of 1; N is taken from it. The
# programs must be on the PATH when the job is submitted (sbatch passes the
# environment on), for example after `cmake --install build/release --prefix
# ~/.local` on a folder the nodes share. When every task has finished, join
# the shards back into grid order:
#
#   vialpolicy-sweep --merge results/out.csv results/shard-*.csv
#
# or let Slurm do it once the array has succeeded:
#
#   job=$(sbatch --parsable --array=0-7 examples/sweep-slurm.sh grid.csv results)
#   sbatch --dependency=afterok:$job --wrap 'vialpolicy-sweep --merge results/out.csv results/shard-*.csv'
#
# The resources below suit a grid of large scenarios; options given to sbatch
# on its command line (such as --cpus-per-task=1 for small ones) take
# precedence over them.
#
#SBATCH --job-name=vialpolicy-sweep
#SBATCH --array=0-7
#SBATCH --cpus-per-task=4
#SBATCH --mem-per-cpu=2G
#SBATCH --time=04:00:00
#SBATCH --output=vialpolicy-sweep-%A_%a.log
set -euo pipefail

grid=${1:?usage: sbatch --array=0-N-1 sweep-slurm.sh GRID.csv [FOLDER [SWEEP OPTIONS...]]}
folder=${2:-results}

if [[ -z ${SLURM_ARRAY_TASK_ID:-} ]]; then
    echo "sweep-slurm.sh: not a task of a job array; submit it with sbatch --array=0-N-1" >&2
    exit 2
fi
shards=$((SLURM_ARRAY_TASK_MAX + 1))
# Shard K/N needs every K of 0..N-1 exactly once.
if ((SLURM_ARRAY_TASK_MIN != 0)) || ((${SLURM_ARRAY_TASK_COUNT:-$shards} != shards)); then
    echo "sweep-slurm.sh: the array must be 0-N-1 in steps of 1" \
        "(got ${SLURM_ARRAY_TASK_COUNT:-?} tasks from $SLURM_ARRAY_TASK_MIN to $SLURM_ARRAY_TASK_MAX)" >&2
    exit 2
fi
if ! command -v vialpolicy-sweep >/dev/null; then
    echo "sweep-slurm.sh: vialpolicy-sweep is not on the PATH of the job (PATH=$PATH)" >&2
    exit 2
fi

mkdir -p "$folder"
vialpolicy-sweep "$grid" "$folder/shard-$SLURM_ARRAY_TASK_ID.csv" \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" --shard "$SLURM_ARRAY_TASK_ID/$shards" "${@:3}"
