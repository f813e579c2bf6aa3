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
    esac
}
