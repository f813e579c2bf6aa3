#!/usr/bin/env bash
# Encrypts one large file through the whole program, driven by its menus on standard
# input, and sets its time beside `cp` of the same file and beside libgcrypt's IDEA in the
# same file format (tests/oracle, `idea_oracle encrypt`), with the peak memory of each.
#
#   bench/file-job.sh [MiB]        (default 1024: a 1 GiB file)
#
# Environment:
#   IDEACRYPT   the program to measure (default build/bench/ideacrypt)
#   RUNS        runs of each command; the fastest counts (default 3)
#   TMPDIR      where the scratch folder goes (it needs about three times the file size)
#
# The file is random bytes and is read once before timing, so every command reads it from
# the page cache; the outputs stay in the page cache too (no sync), alike for all three.
# Builds the bench preset first (its tools are installed by scripts/ensure-tools when run
# as root).
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/../scripts/parallelism.sh"

mib=${1:-1024}
runs=${RUNS:-3}
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
oracle=$top/build/bench/tests/oracle/idea_oracle
program=${IDEACRYPT:-$top/build/bench/ideacrypt}

"$top/scripts/ensure-tools" build bench
(cd "$top" && cmake --preset bench >/dev/null && cmake --build --preset bench --target ideacrypt idea_oracle >/dev/null)
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
"$oracle" self-check >/dev/null || { echo "the oracle fails its known answers" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ideacrypt-bench.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
cd "$scratch"

key=000102030405060708090a0b0c0d0e0f
printf '%b' "$(sed 's/../\\x&/g' <<<"$key")" >key
head -c "${mib}M" /dev/urandom >plain
cat plain >/dev/null
# Key menu: load the key file; then encrypt plain into ours.enc; then quit.
printf '1\n3\nkey\n2\nplain\nours.enc\ny\n4\n' >session

# measure OUTPUT COMMAND...: runs the command RUNS times (OUTPUT removed before each
# run) and sets best_seconds and best_kib to the fastest run and its peak memory.
measure() {
    local output=$1
    shift
    best_seconds= best_kib=
    for ((run = 0; run < runs; run++)); do
        rm -f -- "$output"
        /usr/bin/time -f '%e %M' -o timing "$@"
        read -r seconds kib <timing
        if [[ -z $best_seconds ]] || awk "BEGIN { exit !($seconds < $best_seconds) }"; then
            best_seconds=$seconds best_kib=$kib
        fi
    done
}

measure copy cp plain copy
cp_s=$best_seconds cp_kib=$best_kib
measure peer.enc "$oracle" encrypt "$key" plain peer.enc
peer_s=$best_seconds peer_kib=$best_kib
measure ours.enc sh -c "exec '$program' <session >stdout"
ours_s=$best_seconds ours_kib=$best_kib

grep -q 'Завершено' stdout || { echo "the program did not finish the job" >&2; exit 1; }
cmp -s ours.enc peer.enc || { echo "the program's output differs from libgcrypt's" >&2; exit 1; }

awk -v mib="$mib" -v runs="$runs" -v cp="$cp_s" -v cpk="$cp_kib" -v pe="$peer_s" \
    -v pek="$peer_kib" -v ou="$ours_s" -v ouk="$ours_kib" 'BEGIN {
    # /usr/bin/time gives hundredths of a second: keep a tiny run from dividing by zero.
    if (cp < 0.01) cp = 0.01; if (pe < 0.01) pe = 0.01; if (ou < 0.01) ou = 0.01
    printf "encrypting %d MiB, fastest of %d runs each\n", mib, runs
    printf "  %-22s %8.2f s %9.1f MiB/s   peak %6.1f MiB\n", "cp", cp, mib / cp, cpk / 1024
    printf "  %-22s %8.2f s %9.1f MiB/s   peak %6.1f MiB\n", "libgcrypt (oracle)", pe, mib / pe, pek / 1024
    printf "  %-22s %8.2f s %9.1f MiB/s   peak %6.1f MiB\n", "ideacrypt", ou, mib / ou, ouk / 1024
    printf "  ideacrypt / cp            %6.2f\n", ou / cp
    printf "  ideacrypt / libgcrypt     %6.2f\n", ou / pe
}'
