#!/usr/bin/env bash
# Builds the .deb from the build tree with CPack, unpacks it into a temporary
# root with dpkg -x and checks that it holds exactly the files the desktop
# looks for, that they agree with one another and that the control fields
# name the package, its version and its run-time dependencies.
# Usage: check-deb.sh CPACK CPACK_CONFIG VERSION.
# Exits 77 when dpkg-deb or dpkg is missing.
set -euo pipefail
cpack=$1
config=$2
version=$3

for tool in dpkg-deb dpkg; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed"
        exit 77
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
    echo "$*"
    failed=1
}

if ! "$cpack" -G DEB --config "$config" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    exit 1
fi
debs=("$tmp/out/vormel-editor_${version}_"*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "cpack wrote no single vormel-editor_${version}_*.deb:"
    ls "$tmp/out"
    exit 1
fi
deb=${debs[0]}

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vormel-editor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends=$(field Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 fonts-ipafont-gothic; do
    # A dependency is a package name at the start of an entry, maybe versioned.
    grep -Eq "(^|, )$package( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# Exactly the files the desktop expects, in the places it looks.
root=$tmp/root
dpkg -x "$deb" "$root"
share=usr/share
expected=(
    usr/bin/vormel-editor
    usr/bin/vormel-save
    "$share/applications/vormel-editor.desktop"
    "$share/metainfo/org.example.VormelEditor.metainfo.xml"
    "$share/mime/packages/vormel-editor.xml"
    "$share/icons/hicolor/scalable/apps/vormel-editor.svg"
    "$share/doc/vormel-editor/copyright"
    "$share/man/man1/vormel-editor.1.gz"
    "$share/man/man1/vormel-save.1.gz"
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("$share/icons/hicolor/${size}x${size}/apps/vormel-editor.png")
done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) \
          <(cd "$root" && find . -type f -printf '%P\n' | sort) >"$tmp/files.diff"; then
    fail "the package's files (>) differ from the expected ones (<):"
    cat "$tmp/files.diff"
fi
for program in vormel-editor vormel-save; do
    [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done

# Each PNG is as large as the folder it is in says (width and height are the
# big-endian words at bytes 16 and 20).
for size in "${sizes[@]}"; do
    png=$root/$share/icons/hicolor/${size}x${size}/apps/vormel-editor.png
    [ -f "$png" ] || continue
    read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))
    height=$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))
    if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
        fail "${size}x${size}/apps/vormel-editor.png is ${width}x${height}"
    fi
done

# The files agree: the desktop entry's icon and MIME types exist, the MIME
# type's icon exists, the metainfo's newest release is this version.
desktop=$root/$share/applications/vormel-editor.desktop
if [ -f "$desktop" ]; then
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$root/$share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "the desktop entry's icon $icon is not installed"
    IFS=';' read -ra types <<<"$(sed -n 's/^MimeType=//p' "$desktop")"
    [ ${#types[@]} -gt 0 ] || fail "the desktop entry names no MIME type"
    for type in "${types[@]}"; do
        grep -qs "<mime-type type=\"$type\"" "$root/$share/mime/packages/"*.xml ||
            fail "the desktop entry's MIME type $type is not declared by the package"
    done
fi
mime=$root/$share/mime/packages/vormel-editor.xml
if [ -f "$mime" ]; then
    mime_icon=$(sed -n 's/.*<icon name="\([^"]*\)".*/\1/p' "$mime")
    if [ -z "$mime_icon" ] || [ ! -f "$root/$share/icons/hicolor/scalable/apps/$mime_icon.svg" ]; then
        fail "the MIME type's icon '$mime_icon' is not installed"
    fi
fi
metainfo=$root/$share/metainfo/org.example.VormelEditor.metainfo.xml
if [ -f "$metainfo" ]; then
    release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p;T;q' "$metainfo")
    [ "$release" = "$version" ] ||
        fail "the metainfo's newest release is '$release', the package's version $version"
    # The metainfo against the unpacked tree: its launchable desktop entry.
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate-tree --no-net --strict "$root" >"$tmp/tree.log" 2>&1 ||
            fail "$(cat "$tmp/tree.log")"
    fi
fi

# The copyright file is in the machine-readable format and names the licence.
copyright=$root/$share/doc/vormel-editor/copyright
if [ -f "$copyright" ]; then
    head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
        fail "the copyright file is not in the machine-readable format"
    grep -q '^License: GPL-3.0-or-later$' "$copyright" || fail "the copyright file names no GPL-3.0-or-later"
fi

# The stripped programs still run from the unpacked tree, the editor's help and
# version without a display; each manual page is made from its program's
# --help: it is named for the program and holds every option of the help.
for program in vormel-editor vormel-save; do
    if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            "$root/usr/bin/$program" --version >"$tmp/version" 2>&1 ||
            [ "$(cat "$tmp/version")" != "$program $version" ]; then
        fail "usr/bin/$program --version did not say '$program $version': $(cat "$tmp/version")"
    fi
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$root/usr/bin/$program" --help >"$tmp/help" 2>&1 || fail "usr/bin/$program --help failed"
    page=$root/$share/man/man1/$program.1.gz
    [ -f "$page" ] || continue
    gzip -dc "$page" >"$tmp/page" || fail "$program.1.gz is not a gzip file"
    grep -q "^\.TH ${program^^} \"1\"" "$tmp/page" || fail "$program.1.gz has no .TH ${program^^} 1 line"
    grep -qF "$program \\- " "$tmp/page" || fail "$program.1.gz names no $program in its NAME"
    # help2man writes each "-" of an option as "\-".
    for option in $(grep -oE -- '--[a-z][a-z-]*' "$tmp/help" | sort -u); do
        grep -qF -- "${option//-/\\-}" "$tmp/page" || fail "$program.1.gz lacks the help's $option"
    done
    # The help's Japanese is in the page as it is (not "?" for each
    # character): every run of characters beyond ASCII, compared as bytes.
    while IFS= read -r japanese; do
        grep -qF -- "$japanese" "$tmp/page" || fail "$program.1.gz lacks the help's $japanese"
    done < <(LC_ALL=C grep -aoP '[\x80-\xff]+' "$tmp/help" | sort -u)
    # The page says what the installed program does: it names neither the
    # build tree nor the builder's home.
    build_tree=$(dirname "$config")
    for path in "$build_tree" "${HOME:-/}"; do
        if [ "$path" != / ] && grep -qF -- "${path//-/\\-}" "$tmp/page"; then
            fail "$program.1.gz names $path"
        fi
    done
done

exit $failed
