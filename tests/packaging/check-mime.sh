#!/usr/bin/env bash
# The MIME package of the save files, built into a MIME database of its own:
# update-mime-database reads it without complaint, the type carries the
# editor's icon, and GIO (gio info, as file managers and xdg-mime on GNOME
# ask), xdg-mime and QMimeDatabase type Save01.fts and SAVE05.FTS as the
# editor's saves while a FITS image m31.fts keeps the FITS type.
# Usage: check-mime.sh MIME_XML [MIME_TYPE_OF]: MIME_TYPE_OF prints the type
# QMimeDatabase gives a file. Exits 77 when update-mime-database is missing;
# a checker that is not installed (gio, xdg-mime) is passed over.
set -euo pipefail
package=$1
qt_probe=${2:-}
type=application/x-vormel-save

if ! command -v update-mime-database >/dev/null; then
    echo "update-mime-database is not installed (Debian package shared-mime-info)"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/share/mime/packages"
cp "$package" "$tmp/share/mime/packages/vormel-editor.xml"
# The system's own types too (the FITS image's *.fts among them), as on an
# installed system.
if [ -d /usr/share/mime/packages ]; then
    cp /usr/share/mime/packages/*.xml "$tmp/share/mime/packages/" 2>/dev/null || true
fi

# It reports a file it cannot parse on stderr and still succeeds. The search
# path names the folder, or it adds a note that the folder is not searched.
if ! XDG_DATA_HOME="$tmp/share" XDG_DATA_DIRS="$tmp/share" \
        update-mime-database "$tmp/share/mime" >/dev/null 2>"$tmp/errors" ||
        [ -s "$tmp/errors" ]; then
    cat "$tmp/errors"
    exit 1
fi

mime=$tmp/share/mime
failed=0
if ! grep -qx "[0-9]*:$type:save01\.fts" "$mime/globs2"; then
    echo "$package: no literal Save01.fts of any letter case for $type"
    failed=1
fi
if ! grep -qx "$type:vormel-editor" "$mime/icons"; then
    echo "$package: $type does not carry the icon vormel-editor; the database has:"
    cat "$mime/icons"
    failed=1
fi

# The files: two saves (no signature of their own) and a FITS image.
files=$tmp/files
mkdir "$files"
head -c 26829 /dev/zero >"$files/Save01.fts"
head -c 26829 /dev/zero >"$files/SAVE05.FTS"
printf 'SIMPLE  =                    T' >"$files/m31.fts"
head -c 2850 /dev/zero >>"$files/m31.fts"
fits=$(grep -m1 ':\*\.fts$' "$mime/globs2" | cut -d: -f2)
expect() { # checker file type
    local got
    got=$(XDG_DATA_HOME="$tmp/share" XDG_DATA_DIRS="$tmp/share" XDG_CURRENT_DESKTOP=GNOME \
          "${@:4}" "$files/$2" 2>/dev/null | tail -n 1 | sed 's/.*: *//')
    if [ "$got" != "$3" ]; then
        echo "$1 types $2 as '$got', expected $3"
        failed=1
    fi
}
for checker in gio xdg-mime qt; do
    case $checker in
    gio) command -v gio >/dev/null || continue
         run=(gio info -a standard::content-type) ;;
    xdg-mime) command -v xdg-mime >/dev/null && command -v gio >/dev/null || continue
         run=(xdg-mime query filetype) ;;
    qt) [ -n "$qt_probe" ] || continue
         run=("$qt_probe") ;;
    esac
    expect "$checker" Save01.fts "$type" "${run[@]}"
    expect "$checker" SAVE05.FTS "$type" "${run[@]}"
    [ -z "$fits" ] || expect "$checker" m31.fts "$fits" "${run[@]}"
done
exit "$failed"
