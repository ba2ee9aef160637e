#!/usr/bin/env bash
# Sweeps on a real Slurm cluster: a one-node cluster from Debian's packages
# (munged, slurmctld and slurmd on 127.0.0.1, the machine's own cores, all
# state in a scratch folder) runs examples/sweep-slurm.sh as a job array over
# a grid of 36 scenarios, with the merge as a job that depends on it; the
# merged table must equal one unsharded sweep byte for byte. The programs come
# from an install into a scratch prefix put on the PATH, as the README says.
# Every daemon the stage starts is stopped by its process id when the stage
# ends, also when it fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD

bash scripts/install-dependencies.sh slurm-wlm munge python3
# The CI build, or another build folder named in VIALPOLICY_BUILD.
build=${VIALPOLICY_BUILD:-build/ci}
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake --preset ci
fi
# Everything the install takes (the Python module too, where it is built);
# after the README's test command, nothing is left to build.
cmake --build "$build"

work=$(mktemp -d /tmp/vialpolicy-slurm.XXXXXX)
chmod 755 "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
export PATH=$work/prefix/bin:$PATH

daemons=()       # process ids of the daemons, in the order they were started
jobs_submitted=()
stop_cluster() {
    local status=$?
    if ((${#jobs_submitted[@]} > 0)); then
        scancel "${jobs_submitted[@]}" 2>/dev/null || true
        for _ in $(seq 20); do
            [[ -z $(squeue -h -j "$(IFS=,; echo "${jobs_submitted[*]}")" 2>/dev/null) ]] && break
            sleep 1
        done
    fi
    # The node daemon first, the authentication daemon last.
    local i pid
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        pid=${daemons[i]}
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if ((status != 0)) && [[ -d $work/log ]]; then
        for log in "$work"/log/* "$work"/run/*.log; do
            [[ -f $log ]] && { echo "--- $log"; tail -n 30 "$log"; }
        done
    fi
    rm -rf "$work"
}
trap stop_cluster EXIT

mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/log" "$work/run"

# munged, as the munge user, with a key of its own and its socket in the scratch folder.
socket=$work/munge/munge.socket
mungekey --create --keyfile "$work/munge/munge.key"
chown -R munge:munge "$work/munge"
chmod 600 "$work/munge/munge.key"
setpriv --reuid=munge --regid=munge --init-groups munged --foreground \
    --key-file="$work/munge/munge.key" --socket="$socket" --pid-file="$work/munge/munged.pid" \
    --seed-file="$work/munge/munged.seed" --log-file="$work/log/munged.log" >>"$work/log/munged.log" 2>&1 &
daemons+=($!)
for _ in $(seq 50); do
    [[ -S $socket ]] && break
    sleep 0.2
done
munge -n -S "$socket" | unmunge -S "$socket" >/dev/null

# Two free ports on the loopback interface.
read -r controller_port node_port < <(python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')

host=$(hostname -s)
# The node as slurmd finds it (its CPUs and memory), reached on 127.0.0.1.
node=$(slurmd -C | head -n 1)
[[ $node == "NodeName=$host "* ]] || { echo "slurmd -C describes no node $host: $node" >&2; exit 1; }
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=vialpolicy-ci
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
# The daemons listen on 127.0.0.1 only.
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=ci Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
daemons+=($!)
for _ in $(seq 60); do
    [[ $(sinfo -h -o %T 2>/dev/null) == idle ]] && break
    sleep 1
done
[[ $(sinfo -h -o %T 2>/dev/null) == idle ]] || { echo "the node did not come up" >&2; exit 1; }
sinfo

# One clinic's choices: vial sizes, stocks and demands, 36 scenarios.
cd "$work/run"
{
    echo "clinic,sessions,demand,vials,vial_size,slots,opening_slots"
    for size in 1 2 5 10; do
        for demand in 30 60 90; do
            for doses in 60 120 180; do
                echo "hillside,8,$demand,$((doses / size)),$size,12,2"
            done
        done
    done
} >grid.csv
# With the rules' columns, passed on by the script to every shard.
vialpolicy-sweep grid.csv whole.csv --jobs 2 --rules 2>whole.log

shards=6
submitted=$(sbatch --parsable --array=0-$((shards - 1)) --cpus-per-task=1 --mem-per-cpu=256M --time=00:10:00 \
    "$source/examples/sweep-slurm.sh" grid.csv results --rules)
array=${submitted%%;*}
jobs_submitted+=("$array")
submitted=$(sbatch --parsable --dependency=afterok:"$array" --mem=256M --time=00:10:00 --output=merge.log \
    --wrap 'vialpolicy-sweep --merge results/out.csv results/shard-*.csv')
merge=${submitted%%;*}
jobs_submitted+=("$merge")
echo "array job $array ($shards tasks), merge job $merge"

# Wait, at most 5 minutes, for both jobs to leave the queue.
deadline=$((SECONDS + 300))
while queued=$(squeue -h -j "$array,$merge" -o "%i %T %r" 2>/dev/null) && [[ -n $queued ]]; do
    if grep -q DependencyNeverSatisfied <<<"$queued"; then
        echo "a task of the array failed, so the merge can never run:" >&2
        echo "$queued" >&2
        exit 1
    fi
    if ((SECONDS > deadline)); then
        echo "the jobs did not finish within 5 minutes:" >&2
        echo "$queued" >&2
        exit 1
    fi
    sleep 2
done

# Every task of the array and the merge must have completed (exit status 0).
tasks=$(scontrol -o show job "$array" | grep -o 'JobState=[A-Z_]*')
merged=$(scontrol -o show job "$merge" | grep -o 'JobState=[A-Z_]*')
echo "array: $(sort <<<"$tasks" | uniq -c | xargs); merge: $merged"
if [[ $(grep -c '^JobState=COMPLETED$' <<<"$tasks") != "$shards" || $merged != JobState=COMPLETED ]]; then
    echo "not every job completed" >&2
    exit 1
fi
cmp whole.csv results/out.csv
echo "$(($(wc -l <whole.csv) - 1)) scenarios: $shards Slurm array tasks and a dependent merge job equal the unsharded table"
