#!/usr/bin/env bash
# The MIME package of the save files, built into a MIME database of its own:
# update-mime-database reads it without complaint, the glob matches Save*.fts
# in any letter case and the type carries the editor's icon.
# Usage: check-mime.sh MIME_XML. Exits 77 when update-mime-database is missing.
set -euo pipefail
package=$1
type=application/x-vormel-save

if ! command -v update-mime-database >/dev/null; then
    echo "update-mime-database is not installed (Debian package shared-mime-info)"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/share/mime/packages"
cp "$package" "$tmp/share/mime/packages/vormel-editor.xml"

# It reports a file it cannot parse on stderr and still succeeds. The search
# path names the folder, or it adds a note that the folder is not searched.
if ! XDG_DATA_HOME="$tmp/share" XDG_DATA_DIRS="$tmp/share" \
        update-mime-database "$tmp/share/mime" >/dev/null 2>"$tmp/errors" ||
        [ -s "$tmp/errors" ]; then
    cat "$tmp/errors"
    exit 1
fi

# A glob that ignores case is stored in lower case and without the "cs" flag.
mime=$tmp/share/mime
if ! grep -qx "[0-9]*:$type:save\*\.fts" "$mime/globs2"; then
    echo "$package: no case-insensitive glob Save*.fts for $type; the database has:"
    cat "$mime/globs2"
    exit 1
fi
if ! grep -qx "$type:vormel-editor" "$mime/icons"; then
    echo "$package: $type does not carry the icon vormel-editor; the database has:"
    cat "$mime/icons"
    exit 1
fi
