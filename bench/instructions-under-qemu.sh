#!/usr/bin/env bash
# Guest instructions per block of each kernel on the machines the tests emulate, where a
# speed would mean nothing: kernel_steps runs under qemu-user with one guest instruction
# per translation block and every block's execution logged (-one-insn-per-tb, spelled
# -singlestep in qemu 7; -d exec,nochain), so the log has one line per instruction run.
# Two runs over different block counts, subtracted, leave the start-up and the key
# schedule out: what remains, divided by the difference in blocks, is the cost of a block.
#
#   bench/instructions-under-qemu.sh [ARCH...]     (ppc64el riscv64 by default)
#
# ARCH is a preset of scripts/test-cross (aarch64, s390x, ppc64el, riscv64); its tools must
# be installed (scripts/test-cross ARCH installs them). Builds kernel_steps for each in
# build/ARCH-steps.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/../scripts/parallelism.sh"
top=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
(($# > 0)) || set -- ppc64el riscv64
# Both counts are whole groups of three for every kernel's width (8 lanes), so that no
# partial group or scalar rest enters the difference.
few=96
many=480

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A emulator=([aarch64]=qemu-aarch64 [s390x]=qemu-s390x [ppc64el]=qemu-ppc64le
    [riscv64]=qemu-riscv64)
declare -A triplet=([aarch64]=aarch64-linux-gnu [s390x]=s390x-linux-gnu
    [ppc64el]=powerpc64le-linux-gnu [riscv64]=riscv64-linux-gnu)

# kernel_steps under emulation with the cross compiler's C library (as the toolchain files
# run the tests: cmake/cross-linux.cmake), and qemu's options before it.
steps() {
    local arch=$1
    shift
    "${emulator[$arch]}" -L "/usr/${triplet[$arch]}" -E "LD_LIBRARY_PATH=/usr/${triplet[$arch]}/lib" \
        "$@"
}

# The instructions one run of kernel_steps executes.
instructions() {
    local arch=$1 kernel=$2 blocks=$3
    steps "$arch" -singlestep -d exec,nochain -D "$work/log" \
        "build/$arch-steps/bench/kernel_steps" "$kernel" "$blocks" >/dev/null
    grep -c '^Trace' "$work/log"
}

printf '%-8s %-9s %14s\n' machine kernel 'instr/block'
for arch in "$@"; do
    [[ -n ${emulator[$arch]:-} ]] || { echo "unknown machine $arch" >&2; exit 2; }
    cmake --preset "$arch" -B "build/$arch-steps" -DIDEACRYPT_TESTS=OFF -DIDEACRYPT_BENCH=ON \
        >/dev/null
    cmake --build "build/$arch-steps" --target kernel_steps >/dev/null
    for kernel in scalar portable neon; do
        # A kernel this machine's build lacks says so; it is left out.
        steps "$arch" "build/$arch-steps/bench/kernel_steps" "$kernel" 8 >/dev/null 2>&1 ||
            continue
        low=$(instructions "$arch" "$kernel" "$few")
        high=$(instructions "$arch" "$kernel" "$many")
        awk -v a="$arch" -v k="$kernel" -v d=$((high - low)) -v n=$((many - few)) \
            'BEGIN { printf "%-8s %-9s %14.1f\n", a, k, d / n }'
    done
done
