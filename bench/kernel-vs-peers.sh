#!/usr/bin/env bash
# Our cipher kernels beside the peer IDEA libraries, measured in one go on buffers of the
# same size, with the ratios ours / peer and ours / memcpy.
#
#   bench/kernel-vs-peers.sh [MiB] [rounds]
#
# MiB: buffer size for both (64 by default, as `peers speed`). rounds: how many times the
# pair of measurements is taken in turn (2 by default); every figure is the best it reached,
# which is the fairest reading on a machine that others load. The peers script is
# ../shared/bench/peers beside the repository, or $IDEACRYPT_PEERS.
set -euo pipefail
mib=${1:-64}
rounds=${2:-2}
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
peers=${IDEACRYPT_PEERS:-$top/../shared/bench/peers}
[[ -x $peers ]] || { echo "kernel-vs-peers: no peers script at $peers" >&2; exit 2; }

cd "$top"
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bench=$top/build/bench/bench/kernel_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds: peers speed $mib, then kernel_bench --size_mib=$mib" >&2
    "$peers" speed "$mib" >"$work/peers.$round" 2>&1 || {
        cat "$work/peers.$round" >&2
        echo "kernel-vs-peers: peers speed failed" >&2
        exit 1
    }
    "$bench" --size_mib="$mib" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
        --benchmark_format=csv >"$work/ours.$round" 2>/dev/null
done

# Lines "NAME MiB/s" from every round: peers print "botan   295.1 MiB/s"; kernel_bench's
# CSV rows give bytes per second for each repetition (the aggregate rows are skipped).
cat "$work"/peers.* | awk '$3 == "MiB/s" && $2 ~ /^[0-9.]+$/ { print "peer:" $1, $2 }' >"$work/all"
cat "$work"/ours.* | awk -F, '
    $1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ && $6 ~ /^[0-9.e+]+$/ {
        name = $1; gsub(/"|\/real_time/, "", name)
        printf "ours:%s %.1f\n", name, $6 / 1048576
    }' >>"$work/all"

awk -v mib="$mib" -v rounds="$rounds" '
    { if (!($1 in best) || $2 > best[$1]) best[$1] = $2; if (!($1 in seen)) { order[n++] = $1; seen[$1] = 1 } }
    END {
        fastestPeer = ""; 
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (name ~ /^peer:/ && name != "peer:memcpy" && (fastestPeer == "" || best[name] > best[fastestPeer])) fastestPeer = name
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
        printf "\n  %s against every peer:\n", automatic
        for (i = 0; i < n; ++i) {
            name = order[i]
            if (name !~ /^peer:/) continue
            printf "    / %-12s %8.3f\n", substr(name, 6), best[automatic] / best[name]
        }
    }' "$work/all"
