#!/usr/bin/env bash
# Encrypts one large file through the whole program, driven by its menus on standard
# input, and sets its time beside `cp` of the same file and beside the peer library tool
# (../shared/bench/peers encrypt) on the same file, with the peak memory of each.
#
#   bench/file-job.sh [MiB]        (default 1024: a 1 GiB file)
#
# Environment:
#   IDEACRYPT   the program to measure (default build/release/ideacrypt, built when absent)
#   SHARED_DIR  the shared tools (default ../shared beside the repository)
#   RUNS        runs of each command; the fastest counts (default 3)
#   TMPDIR      where the scratch folder goes (it needs about three times the file size)
#
# The file is random bytes and is read once before timing, so every command reads it from
# the page cache; the outputs stay in the page cache too (no sync), alike for all three.
# Needs GNU time (/usr/bin/time; Debian package "time").
set -euo pipefail

mib=${1:-1024}
runs=${RUNS:-3}
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
shared=${SHARED_DIR:-$top/../shared}
peers=$shared/bench/peers
program=${IDEACRYPT:-$top/build/release/ideacrypt}

[[ -x /usr/bin/time ]] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
[[ -x $peers ]] || { echo "no peer tool at $peers (set SHARED_DIR)" >&2; exit 1; }
if [[ -z ${IDEACRYPT:-} && ! -x $program ]]; then
    (cd "$top" && cmake --preset release >/dev/null && cmake --build --preset release --target ideacrypt >/dev/null)
fi
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ideacrypt-bench.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
cd "$scratch"

key=000102030405060708090a0b0c0d0e0f
printf '%b' "$(sed 's/../\\x&/g' <<<"$key")" >key
head -c "${mib}M" /dev/urandom >plain
cat plain >/dev/null
# Key menu: load the key file; then encrypt plain into ours.enc; then quit.
printf '1\n3\nkey\n2\nplain\nours.enc\ny\n4\n' >session
"$peers" vectors >/dev/null 2>&1 || true  # builds the peer tool outside the timing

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
measure peers.enc "$peers" encrypt "$key" plain peers.enc 2>/dev/null
peers_s=$best_seconds peers_kib=$best_kib
measure ours.enc sh -c "exec '$program' <session >stdout"
ours_s=$best_seconds ours_kib=$best_kib

grep -q 'Завершено' stdout || { echo "the program did not finish the job" >&2; exit 1; }
cmp -s ours.enc peers.enc || { echo "the program's output differs from the peer tool's" >&2; exit 1; }

awk -v mib="$mib" -v runs="$runs" -v cp="$cp_s" -v cpk="$cp_kib" -v pe="$peers_s" \
    -v pek="$peers_kib" -v ou="$ours_s" -v ouk="$ours_kib" 'BEGIN {
    # /usr/bin/time gives hundredths of a second: keep a tiny run from dividing by zero.
    if (cp < 0.01) cp = 0.01; if (pe < 0.01) pe = 0.01; if (ou < 0.01) ou = 0.01
    printf "encrypting %d MiB, fastest of %d runs each\n", mib, runs
    printf "  %-22s %8.2f s %9.1f MiB/s   peak %6.1f MiB\n", "cp", cp, mib / cp, cpk / 1024
    printf "  %-22s %8.2f s %9.1f MiB/s   peak %6.1f MiB\n", "peers encrypt", pe, mib / pe, pek / 1024
    printf "  %-22s %8.2f s %9.1f MiB/s   peak %6.1f MiB\n", "ideacrypt", ou, mib / ou, ouk / 1024
    printf "  ideacrypt / cp            %6.2f\n", ou / cp
    printf "  ideacrypt / peers         %6.2f\n", ou / pe
}'
