#!/usr/bin/env bash
# The desktop registration writes an entry that starts the given program for
# .rsf and .rst files, and the MIME types with their globs.
set -euo pipefail
root="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" "$root/scripts/install-desktop" /opt/tavix/bin/tavix >/dev/null
entry="$data/applications/tavix.desktop"
mime="$data/mime/packages/tavix.xml"
grep -qx 'Exec="/opt/tavix/bin/tavix" %F' "$entry"
grep -q '^MimeType=application/x-tavix-document;application/x-tavix-template;$' "$entry"
grep -q '<glob pattern="\*.rsf"/>' "$mime"
grep -q '<glob pattern="\*.rst"/>' "$mime"
echo "desktop registration ok"
