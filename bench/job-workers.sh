#!/usr/bin/env bash
# Times one file job through the whole program with 1 and with 2 workers beside `cp` of the
# same file, in interleaved rounds, and gives for each the median wall time, its spread and
# its ratio to cp, the median processor time (user + system, all threads), and the
# machine's load average while it ran. On a machine that others load, the processor time
# says what the wall time would be without them: about the processor time divided by the
# threads that can run at once.
#
#   bench/job-workers.sh [MiB] [DIR]      (defaults: 1024 and /dev/shm)
#
# DIR is where the file, the copy and the job's output go. On tmpfs (/dev/shm) nothing
# reaches a disk, so cp and the job do the same I/O. On a disk file system every command
# is followed by `sync FILE` of what it wrote and timed with it: cp does not flush its copy,
# while the job already flushes its output before it says done (the sync after it then
# finds nothing left to write), so both pay for the disk.
#
# Environment:
#   IDEACRYPT  the program to measure (default build/release/ideacrypt, built when absent)
#   ROUNDS     rounds; each runs every command once, in an order that turns (default 7)
#   WORKERS    the worker counts to measure (default "1 2"; IDEACRYPT_WORKERS of each run)
#   BESIDE     another build of the program (say, the last release's) measured in the same
#              rounds, as beside-N, so that a change is compared with the code before it
#
# The file is random bytes, read once before timing, so every command reads it from the
# page cache. Each run makes a new file, removed after it: the folder needs room for the
# file and one output.
# Needs GNU time (/usr/bin/time; Debian package "time") and bash 5.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/../scripts/parallelism.sh"

mib=${1:-1024}
dir=${2:-/dev/shm}
rounds=${ROUNDS:-7}
read -r -a worker_counts <<<"${WORKERS:-1 2}"
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
program=${IDEACRYPT:-$top/build/release/ideacrypt}
beside=${BESIDE:-}
[[ -z $beside || -x $beside ]] || { echo "no program at $beside" >&2; exit 1; }

if [[ -z ${IDEACRYPT:-} && ! -x $program ]]; then
    (cd "$top" && cmake --preset release >/dev/null && cmake --build --preset release --target ideacrypt >/dev/null)
fi
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
((BASH_VERSINFO[0] >= 5)) || { echo "needs bash 5 (EPOCHREALTIME)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

scratch=$(mktemp -d "$dir/ideacrypt-bench.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
cd "$scratch"
flush=false
[[ $(stat -f -c %T .) == tmpfs ]] || flush=true

printf '\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f' >key
head -c "${mib}M" /dev/urandom >plain
cat plain >/dev/null
# Key menu: load the key file; then encrypt plain into out; then quit.
printf '1\n3\nkey\n2\nplain\nout\ny\n4\n' >session

# The commands, by name: cp, then the job with each worker count.
names=(cp)
for workers in "${worker_counts[@]}"; do
    names+=("job-$workers")
    [[ -n $beside ]] && names+=("beside-$workers")
done

# run NAME: runs one command and prints its wall time and its processor time in seconds.
run() {
    local name=$1 output start end
    if [[ $name == cp ]]; then output=copy; else output=out; fi
    rm -f -- "$output"
    start=$EPOCHREALTIME
    if [[ $name == cp ]]; then
        /usr/bin/time -f '%U %S' -o cpu cp plain copy
    else
        local measured=$program
        [[ $name == beside-* ]] && measured=$beside
        IDEACRYPT_WORKERS=${name#*-} /usr/bin/time -f '%U %S' -o cpu "$measured" <session \
            >stdout 2>/dev/null
    fi
    if $flush; then
        sync -- "$output"
    fi
    end=$EPOCHREALTIME
    if [[ $name != cp ]]; then
        grep -q 'Завершено' stdout || { echo "the program did not finish the job" >&2; exit 1; }
        # Every worker count (and the program beside) writes the same bytes (checked in its
        # first round).
        if [[ ! -f $name.sum ]]; then
            md5sum <out >"$name.sum"
            [[ ! -f first.sum ]] && cp "$name.sum" first.sum
            cmp -s "$name.sum" first.sum || { echo "$name wrote other bytes" >&2; exit 1; }
        fi
    fi
    # Only the input and one output at a time take room (memory, on tmpfs).
    rm -f -- "$output"
    awk -v s="$start" -v e="$end" '{ printf "%.4f/%.2f\n", e - s, $1 + $2 }' cpu
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A times cpus
loads=()
for ((round = 0; round < rounds; round++)); do
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
    count=${#names[@]}
    for ((i = 0; i < count; i++)); do
        name=${names[(i + round) % count]}
        measured=$(run "$name")
        times[$name]+="${measured%/*} "
        cpus[$name]+="${measured#*/} "
    done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# stats TIMES...: median, fastest and slowest.
stats() {
    printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END {
        median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%.4f %.4f %.4f\n", median, t[1], t[NR] }'
}

read -r cp_median _ _ <<<"$(stats ${times[cp]})"
printf 'a %d MiB file in %s (%s)%s, %d interleaved rounds\n' "$mib" "$dir" \
    "$(stat -f -c %T .)" "$($flush && echo ', each command followed by sync FILE')" "$rounds"
printf 'load average (1, 5, 15 min): %s at the start, %s at the end; 1-min at each round: %s\n' \
    "$load_start" "$load_end" "${loads[*]}"
printf '  %-9s %9s %17s %9s %7s %12s\n' "" "median s" "fastest-slowest" "s / GiB" "÷ cp" \
    "processor s"
for name in "${names[@]}"; do
    read -r median fastest slowest <<<"$(stats ${times[$name]})"
    read -r cpu _ _ <<<"$(stats ${cpus[$name]})"
    awk -v n="$name" -v m="$median" -v f="$fastest" -v s="$slowest" -v c="$cp_median" \
        -v mib="$mib" -v cpu="$cpu" 'BEGIN {
        printf "  %-9s %9.3f %8.3f-%-8.3f %9.3f %7.2f %12.2f\n", n, m, f, s, m * 1024 / mib,
               m / c, cpu }'
done
