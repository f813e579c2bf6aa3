# Settings shared by scripts/fuzz and scripts/soak (sourced).
# A 16 MiB quarantine still holds every block a session frees (use after free is caught)
# and keeps the fuzzer's memory warm: twice as many runs as with the default 256 MiB.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=16:malloc_context_size=10}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
export ASAN_SYMBOLIZER_PATH

# One process on one core (no -jobs or -workers: the machine's cores are shared); a session
# that takes 10 s is a hang; the final statistics give the execution counts.
fuzz_options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

fuzz_target_options() {
    case $1 in
        # Sessions of up to 1 KiB: room for the longest key-file name and a few jobs.
        dialogue) echo "-max_len=1024 -dict=$top/fuzz/dialogue.dict" ;;
        # A table and up to 1000 blocks: every kernel's groups and their remainders.
        bulk) echo "-max_len=8105" ;;
        # Eight words and four file contents of up to 255 bytes each.
        command_line) echo "-max_len=1400 -dict=$top/fuzz/command_line.dict" ;;
    esac
}

# One line on a finished run from its log: executions, their rate over the run's wall time,
# the coverage (edges and features, from the last "cov: X ft: Y" libFuzzer printed) and the
# outcome.
#   fuzz_summary TARGET LOG STATUS SECONDS
fuzz_summary() {
    local target=$1 log=$2 status=$3 seconds=$4 runs rate coverage outcome finding
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(awk -v n="${runs:-0}" -v t="$seconds" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }')
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    outcome="no finding"
    if ((status != 0)); then
        finding=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
        outcome="FINDING (exit $status${finding:+, input $finding})"
    fi
    printf '  fuzz_%-13s %12s executions in %6.0f s (%5s/s)  %-22s %s\n' "$target" \
        "${runs:-?}" "$seconds" "$rate" "${coverage:-cov: ? ft: ?}" "$outcome"
}
