# Sourced by the scripts that run the Windows programs under Wine (scripts/test-windows):
# wine_session_start makes a prefix of this run's own, headless, with a persistent server;
# wine_run runs a command (and every Wine process it starts) with the address-space
# layout Wine needs; wine_session_stop ends the server and removes the prefix.

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=d"

# Debian's Wine starts each process from its loader, wine64, linked at 0x7d000000, with no
# preloader to reserve Windows' fixed addresses first, and Linux puts the loader's heap at
# a random place in the gigabyte above it. About one start in a thousand that heap covers
# 0x7ffe0000, the page every Windows process shares with the system, and the process ends
# before its program begins, having printed nothing but, on Wine's error channel, "failed
# to map the shared user data: c0000018". Without address-space randomisation the heap
# follows the loader, far below that page, every time. The setting is inherited by every
# process the command starts.
wine_layout=(setarch "$(uname -m)" --addr-no-randomize)
if ! "${wine_layout[@]}" true 2>/dev/null; then
    echo "!! this machine refuses to turn off address-space randomisation (setarch -R):" \
        "a Wine process may die as it starts; scripts/wine-test runs such a test program once more" >&2
    wine_layout=()
    export WINE_TEST_RETRY_BLINKS=1
fi

wine_run() {
    "${wine_layout[@]}" "$@"
}

wine_session_start() {
    unset DISPLAY
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ideacrypt-wine.XXXXXX")
    export WINEPREFIX
    local log=$WINEPREFIX.log
    # A persistent server started first, so that each test's wine does not wait for the
    # server to go away when it ends. Its services must not hold the caller's output
    # open: their output goes to a log, shown only when the prefix cannot be made.
    wineserver -p </dev/null >>"$log" 2>&1
    # The display driver that needs no display: the console a test opens for a child
    # (CREATE_NEW_CONSOLE) starts the desktop process, which without a driver fails only
    # after waiting for services that never come, some ten seconds each time.
    if ! LC_ALL=ru_RU.UTF-8 wine_run wineboot -i </dev/null >>"$log" 2>&1 ||
        ! wine_run wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
            </dev/null >>"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}

wine_session_stop() {
    [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]] || return 0
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf -- "$WINEPREFIX" "$WINEPREFIX.log" "$WINEPREFIX.retries"
}
