#!/usr/bin/env bash
# Our cipher kernels beside the peer IDEA libraries (Botan, Crypto++, libgcrypt) and memcpy,
# all measured by one kernel_bench run per round on buffers of the same size, with the
# ratios ours / peer and ours / memcpy.
#
#   bench/kernel-vs-peers.sh [MiB] [rounds]
#
# MiB: buffer size (64 by default). rounds: how many times kernel_bench runs (2 by
# default); every figure is the best it reached, which is the fairest reading on a machine
# that others load. Builds the bench preset first (its libraries are installed by
# scripts/ensure-tools when run as root).
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/../scripts/parallelism.sh"
mib=${1:-64}
rounds=${2:-2}
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)

cd "$top"
scripts/ensure-tools build bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bench=$top/build/bench/bench/kernel_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds: kernel_bench --size_mib=$mib" >&2
    "$bench" --size_mib="$mib" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
        --benchmark_format=csv >"$work/round.$round" 2>"$work/errors.$round" || {
        cat "$work/errors.$round" >&2
        echo "kernel-vs-peers: kernel_bench failed" >&2
        exit 1
    }
done

# Lines "NAME MiB/s": the CSV rows give bytes per second for each repetition (the
# aggregate rows are skipped). Peers are named peer/LIBRARY; the rest are ours.
cat "$work"/round.* | awk -F, '
    $1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ && $6 ~ /^[0-9.e+]+$/ {
        name = $1; gsub(/"|\/real_time/, "", name)
        if (name ~ /^peer\//) name = "peer:" substr(name, 6); else name = "ours:" name
        printf "%s %.1f\n", name, $6 / 1048576
    }' >"$work/all"

awk -v mib="$mib" -v rounds="$rounds" '
    { if (!($1 in best) || $2 > best[$1]) best[$1] = $2; if (!($1 in seen)) { order[n++] = $1; seen[$1] = 1 } }
    END {
        fastestPeer = ""
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (name ~ /^peer:/ && (fastestPeer == "" || best[name] > best[fastestPeer])) fastestPeer = name
            if (name ~ /^ours:automatic/) automatic = name
        }
        printf "IDEA-ECB in memory, %d MiB buffers, one thread, best of %d rounds (MiB/s)\n\n", mib, rounds
        for (i = 0; i < n; ++i) printf "  %-28s %10.1f\n", order[i], best[order[i]]
        printf "\nRatios (ours / other):\n"
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (name !~ /^ours:/ || name == "ours:memcpy") continue
            printf "  %-28s", name
            printf "  / fastest peer (%s) %6.2f", substr(fastestPeer, 6), best[name] / best[fastestPeer]
            printf "  / our memcpy %5.3f", best[name] / best["ours:memcpy"]
            printf "\n"
        }
        if ("peer:libgcrypt" in best) {
            printf "\n  Each of ours against libgcrypt (not constant time):\n"
            for (i = 0; i < n; ++i) {
                name = order[i]
                if (name ~ /^ours:(kernel|automatic)/) printf "    %-26s %8.2f\n", substr(name, 6), best[name] / best["peer:libgcrypt"]
            }
        }
        if ("ours:kernel/portable" in best && "ours:kernel/sse2" in best)
            printf "\n  portable / sse2 (both 8 lanes, 16-byte vectors): %.2f\n", best["ours:kernel/portable"] / best["ours:kernel/sse2"]
        printf "\n  %s against every peer:\n", automatic
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (name !~ /^peer:/) continue
            printf "    / %-12s %8.3f\n", substr(name, 6), best[automatic] / best[name]
        }
    }' "$work/all"
