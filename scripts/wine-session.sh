# Sourced by the scripts that run the Windows programs under Wine (scripts/test-windows):
# wine_session_start makes a prefix of this run's own, headless, with a persistent server;
# wine_session_stop ends its server and removes it. Both leave the caller's options as
# they were.

# Wine's own error lines are kept apart from the programs' output (see scripts/wine-test);
# all else of its debugging is off.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=d"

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
    if ! LC_ALL=ru_RU.UTF-8 wineboot -i </dev/null >>"$log" 2>&1 ||
        ! wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>"$log" 2>&1; then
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
