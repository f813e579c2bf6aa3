#!/usr/bin/env bash
# What the hardening flags (cmake/hardening.cmake) cost the cipher kernels: the bench
# preset built twice, hardened (build/bench) and not (build/bench-unhardened, with
# -DIDEACRYPT_HARDENING=OFF), and their kernel_bench runs taken in turns in one session, so
# that both see the same machine. The peer libraries are the same prebuilt ones in both
# programs: their ratio shows how far two runs differ by chance.
#
#   bench/hardening-cost.sh [MiB] [rounds]
#
# MiB: buffer size (16 by default). rounds: how many times each program runs (5 by
# default); every figure is the best it reached. The figures are MiB per second of the
# processor time the benchmark's thread got, not of the time on the clock: on a machine that
# others load, the clock also counts the turns other processes took.
set -euo pipefail
mib=${1:-16}
rounds=${2:-5}
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)

cd "$top"
scripts/ensure-tools build bench
cmake --preset bench >/dev/null
cmake --preset bench -B build/bench-unhardened -DIDEACRYPT_HARDENING=OFF >/dev/null
cmake --build --preset bench --target kernel_bench >/dev/null
cmake --build build/bench-unhardened --target kernel_bench --parallel 2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((round = 1; round <= rounds; ++round)); do
    for build in bench bench-unhardened; do
        echo "round $round of $rounds: $build" >&2
        "build/$build/bench/kernel_bench" --size_mib="$mib" --benchmark_repetitions=3 \
            --benchmark_min_time=0.2 --benchmark_format=csv >"$work/$build.$round" \
            2>"$work/errors" || {
            cat "$work/errors" >&2
            echo "hardening-cost: kernel_bench failed in build/$build" >&2
            exit 1
        }
    done
done

# Lines "BUILD NAME MiB/s" from the CSV rows of each repetition (aggregates skipped): each
# iteration enciphers one buffer, in cpu_time (column 4) of the unit in column 5.
for build in bench bench-unhardened; do
    cat "$work/$build".* | awk -F, -v build="$build" -v mib="$mib" '
        BEGIN { seconds["s"] = 1; seconds["ms"] = 1e-3; seconds["us"] = 1e-6; seconds["ns"] = 1e-9 }
        $1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ && $4 ~ /^[0-9.e+]+$/ && $4 > 0 {
            name = $1; gsub(/"|\/real_time/, "", name)
            printf "%s %s %.1f\n", build, name, mib / ($4 * seconds[$5])
        }'
done >"$work/all"

awk -v mib="$mib" -v rounds="$rounds" '
    {
        key = $1 SUBSEP $2
        if (!(key in best) || $3 > best[key]) best[key] = $3
        if (!($2 in seen)) { order[n++] = $2; seen[$2] = 1 }
    }
    END {
        printf "IDEA-ECB in memory, %d MiB buffers, one thread, best of %d rounds", mib, rounds
        printf " (MiB per second of processor time)\n\n"
        printf "  %-28s %12s %12s %10s\n", "", "hardened", "unhardened", "ratio"
        for (i = 0; i < n; ++i) {
            name = order[i]
            hardened = best["bench" SUBSEP name]; plain = best["bench-unhardened" SUBSEP name]
            printf "  %-28s %12.1f %12.1f %10.3f\n", name, hardened, plain, hardened / plain
            if (name ~ /^peer\//) {
                if (hardened > fastestPeer["bench"]) fastestPeer["bench"] = hardened
                if (plain > fastestPeer["bench-unhardened"]) fastestPeer["bench-unhardened"] = plain
            }
            if (name ~ /^automatic\//) automatic = name
        }
        printf "\n  %s / fastest peer: hardened %.2f, unhardened %.2f\n", automatic,
            best["bench" SUBSEP automatic] / fastestPeer["bench"],
            best["bench-unhardened" SUBSEP automatic] / fastestPeer["bench-unhardened"]
    }' "$work/all"
