#!/usr/bin/env bash
# The desktop registration writes Tavixed's entry next to the editor's: it
# starts the given program on the given installation folder, quoted as the
# desktop entry format wants it.
set -euo pipefail
root="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
entry="$data/applications/tavixed.desktop"

XDG_DATA_HOME="$data" "$root/scripts/install-desktop" /opt/tavix/bin/tavix /opt/tavix/bin/tavixed >/dev/null
test -f "$data/applications/tavix.desktop"
grep -qx 'Exec="/opt/tavix/bin/tavixed"' "$entry"
grep -qx 'Name=Tavixed' "$entry"
grep -qx 'Type=Application' "$entry"

XDG_DATA_HOME="$data" "$root/scripts/install-desktop" /opt/tavix/bin/tavix '/opt/ta vix/tavixed' '/srv/見積 "A" $x 100%' >/dev/null
grep -qxF 'Exec="/opt/ta vix/tavixed" --folder "/srv/見積 \\"A\\" \\$x 100%%"' "$entry"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "tavixed desktop entry ok"
