#!/usr/bin/env bash
# What it costs that "Завершено" means the data is on the disk: one large file encrypted
# through the whole program as it is (the output and its folder flushed before the
# report), and with every flush turned into a no-op (a preloaded shim), beside `cp` of the
# same file without and with `sync FILE`. All four in one run, interleaved, as ratios.
#
#   bench/flush-cost.sh [MiB]      (default 1024: a 1 GiB file)
#
# Environment:
#   IDEACRYPT   the program to measure (default build/release/ideacrypt, built when absent)
#   RUNS        runs of each command; the fastest counts (default 3)
#   TMPDIR      where the scratch folder goes: it must be on a disk, not tmpfs, for the
#               flushes to mean anything (it needs about three times the file size)
#
# Every run starts after a full `sync`, so that no run pays for another's dirty pages.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/../scripts/parallelism.sh"

mib=${1:-1024}
runs=${RUNS:-3}
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
program=${IDEACRYPT:-$top/build/release/ideacrypt}
if [[ -z ${IDEACRYPT:-} && ! -x $program ]]; then
    (cd "$top" && cmake --preset release >/dev/null && cmake --build --preset release --target ideacrypt >/dev/null)
fi
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
command -v cc >/dev/null || { echo "needs a C compiler for the shim: apt-get install gcc" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ideacrypt-flush.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
cd "$scratch"
if [[ $(stat -f -c %T .) == tmpfs ]]; then
    echo "warning: $scratch is on tmpfs, where a flush costs nothing" >&2
fi

# The shim: fsync and fdatasync that return at once.
cat >no-flush.c <<'SHIM'
int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
SHIM
cc -shared -fPIC -O2 -o no-flush.so no-flush.c

head -c "${mib}M" /dev/urandom >plain
cat plain >/dev/null
printf '2\nplain\nout.enc\ny\n4\n' >session

# seconds COMMAND...: the wall time of one run, after a full sync and with the output gone.
seconds() {
    rm -f -- out.enc copy
    sync
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

flushed() { "$program" <session; }
unflushed() { LD_PRELOAD=$scratch/no-flush.so "$program" <session; }
copied() { cp plain copy; }
copied_synced() { cp plain copy && sync copy; }

declare -A best
names=(flushed unflushed copied copied_synced)
for ((run = 0; run < runs; run++)); do
    for name in "${names[@]}"; do
        t=$(seconds "$name")
        if [[ -z ${best[$name]:-} ]] || awk -v t="$t" -v b="${best[$name]}" 'BEGIN { exit !(t < b) }'; then
            best[$name]=$t
        fi
    done
done

printf '%s MiB, best of %s runs, on %s\n' "$mib" "$runs" "$(stat -f -c %T .)"
printf '  %-34s %8s s\n' "ideacrypt (flushes, as shipped)" "${best[flushed]}" \
    "ideacrypt, flushes made no-ops" "${best[unflushed]}" \
    "cp" "${best[copied]}" \
    "cp + sync FILE" "${best[copied_synced]}"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'ideacrypt with flushes / without:      %s\n' "$(ratio "${best[flushed]}" "${best[unflushed]}")"
printf '(cp + sync FILE) / cp:                 %s\n' "$(ratio "${best[copied_synced]}" "${best[copied]}")"
printf 'ideacrypt with flushes / (cp + sync):  %s\n' "$(ratio "${best[flushed]}" "${best[copied_synced]}")"
