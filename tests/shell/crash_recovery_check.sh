#!/usr/bin/env bash
# The real program, killed with SIGKILL after its autosave timer wrote the
# recovery copy, then started again with the same state folder: the copy is
# offered, restored under the document's own name, saved, and the typed
# value is in the file; the copy is gone. Offscreen, on a copy of the sample
# installation; nothing is left running.
set -u  # (no pipefail: grep -q may end a dump early, which is no failure)
tavix="$1" cli="$2" sample="$3"
work="$(mktemp -d /tmp/tavix-crash-XXXXXX)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "crash recovery: $*" >&2
    for f in "$work"/*.out "$work"/*.err; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
    exit 1
}

cp -r "$sample" "$work/inst"
export XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=offscreen
recovery="$XDG_STATE_HOME/tavix/recovery"
doc="事務所改修見積.rsf"
typed="KILLTEST"
cd "$work/inst" || fail "no installation copy"
"$cli" dump "$doc" | grep -q "$typed" && fail "the sample already holds $typed"

# First session: type into the first cell of the sheet shown, commit, and let
# the window's own autosave timer run (every 50 ms instead of minutes).
"$tavix" --test-drive "wait Grid
focus Grid
type $typed
key Return
autosave-every 50
say typed" "$doc" >"$work/first.out" 2>"$work/first.err" &
pid=$!
for ((i = 0; ; i++)); do
    if grep -q '^typed$' "$work/first.out"; then
        copy="$(ls "$recovery"/*.rsf 2>/dev/null | head -n 1)"
        [ -n "$copy" ] && "$cli" dump "$copy" 2>/dev/null | grep -q "$typed" && break
    fi
    kill -0 "$pid" 2>/dev/null || fail "the first session ended before its copy was written"
    [ "$i" -gt 300 ] && fail "no recovery copy holding $typed within 30 s"
    sleep 0.1
done
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
"$cli" dump "$doc" | grep -q "$typed" && fail "the document was saved before the kill"
ls "$recovery"/*.idx >/dev/null 2>&1 || fail "no index beside the copy"

# Second session: the dialog offers the copy; Return restores it (its
# default button); the window is saved and the program ends.
timeout -s KILL 60 "$tavix" --test-drive "wait frmRecovery
key Return
wait Grid
command Save
command Exit" >"$work/second.out" 2>"$work/second.err" || fail "the second session failed ($?)"

"$cli" dump "$doc" | grep -q "$typed" || fail "the restored value is not in $doc"
[ -z "$(ls "$recovery" 2>/dev/null)" ] || fail "recovery folder not empty after the save: $(ls "$recovery")"
echo "crash recovery ok"
