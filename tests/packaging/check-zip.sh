#!/usr/bin/env bash
# Builds the Windows zip from the build tree with CPack, unpacks it and checks
# that it holds the programs, the Qt plugins, the font, the texts (a UTF-8
# byte-order mark first, CRLF line ends throughout) and the licences, that
# SOURCES.txt names the sources of Qt and of the font, that every DLL a program
# or DLL of the zip imports from the build's own DLL folders is in the zip too
# (nothing that only the build machine has), and that the editor is a window
# program and vormel-save a console program, both with resources (icon and
# version information).
# Usage: check-zip.sh CMAKE CPACK CPACK_CONFIG VERSION OBJDUMP DLL_FOLDER...
set -euo pipefail
cmake=$1
cpack=$2
config=$3
version=$4
objdump=$5
shift 5
dll_folders=("$@")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
    echo "$*"
    failed=1
}

if ! "$cpack" -G ZIP --config "$config" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    exit 1
fi
zip=$tmp/out/vormel-editor-$version-win64.zip
if [ ! -f "$zip" ]; then
    echo "cpack wrote no vormel-editor-$version-win64.zip:"
    ls "$tmp/out"
    exit 1
fi
mkdir "$tmp/unzipped"
(cd "$tmp/unzipped" && "$cmake" -E tar xf "$zip")
top=$tmp/unzipped/vormel-editor-$version-win64
if [ ! -d "$top" ]; then
    echo "the zip has no top folder vormel-editor-$version-win64:"
    ls "$tmp/unzipped"
    exit 1
fi

for file in vormel-editor.exe vormel-save.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll README.txt SOURCES.txt \
    licenses/vormel-editor-LICENSE.txt licenses/Qt-LGPL-3.0.txt licenses/Qt-copyright.txt \
    licenses/GCC-runtime-copyright.txt licenses/MinGW-w64-copyright.txt \
    licenses/IPA-Gothic-copyright.txt fonts/ipag.ttf; do
    [ -s "$top/$file" ] || fail "missing or empty: $file"
done
# The texts have CRLF line ends throughout and begin with one UTF-8
# byte-order mark, for Notepad.
for file in "$top"/*.txt "$top"/licenses/*.txt; do
    lines=$(tr -cd '\n' <"$file" | wc -c)
    crlf=$(grep -c $'\r$' "$file" || true)
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] ||
        fail "${file#"$top"/}: $crlf of $lines lines end in CRLF"
    [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
        fail "${file#"$top"/}: the last line has no CRLF"
    [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
        fail "${file#"$top"/}: does not begin with the UTF-8 byte-order mark"
    [ "$(head -c 6 "$file" | od -An -tx1 | tr -d ' ')" != efbbbfefbbbf ] ||
        fail "${file#"$top"/}: begins with two byte-order marks"
done
grep -q "Debian source package: qt6-base " "$top/SOURCES.txt" ||
    fail "SOURCES.txt does not name Qt's source package"
grep -q "scripts/build-windows.sh" "$top/SOURCES.txt" ||
    fail "SOURCES.txt does not name the script that rebuilds Qt"
grep -q "^fonts\\\\ipag.ttf" "$top/SOURCES.txt" && grep -q "fonts-ipafont-gothic [0-9]" "$top/SOURCES.txt" &&
    grep -q "source package fonts-ipafont [0-9]" "$top/SOURCES.txt" ||
    fail "SOURCES.txt does not say which Debian package and source package fonts\\ipag.ttf comes from"

# Every import that one of the build's DLL folders provides must be shipped
# beside the programs; the others are Windows' own.
while IFS= read -r -d '' binary; do
    name=${binary#"$top"/}
    while read -r dll; do
        for folder in "${dll_folders[@]}"; do
            if [ -n "$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit)" ] &&
                [ -z "$(find "$top" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
                fail "$name imports $dll, which the zip lacks"
            fi
        done
    done < <("$objdump" -p "$binary" | awk '/DLL Name:/ { print $3 }')
done < <(find "$top" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

subsystem() { "$objdump" -p "$top/$1" | awk '/^Subsystem/ { print $3, $4 }'; }
[ "$(subsystem vormel-editor.exe)" = "(Windows GUI)" ] ||
    fail "vormel-editor.exe is not a window program: $(subsystem vormel-editor.exe)"
[ "$(subsystem vormel-save.exe)" = "(Windows CUI)" ] ||
    fail "vormel-save.exe is not a console program: $(subsystem vormel-save.exe)"
for program in vormel-editor.exe vormel-save.exe; do
    "$objdump" -h "$top/$program" | grep -q '\.rsrc' || fail "$program has no resources"
done
exit $failed
