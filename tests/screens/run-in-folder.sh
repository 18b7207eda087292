#!/usr/bin/env bash
# Runs a screen test program under Wine as a player runs the editor from the
# unpacked zip: copied into a folder whose name the 8-bit code page of neither
# an English Windows (1252: no kana) nor a Japanese one (932: no é) can spell,
# with fonts/ipag.ttf beside it, in the locale given (Wine takes its code
# page from the locale). The locale is compiled into WORK with localedef, so
# the machine needs none but C installed.
# Usage: run-in-folder.sh WINE_RUN WORK LOCALE PROGRAM FONT [ARGUMENT...]
set -euo pipefail
wine_run=$1
work=$2
locale=$3
program=$4
font=$5
shift 5

folder="$work/ボルメル Café 試験"
rm -rf "$work"
mkdir -p "$folder/fonts" "$work/locales"
cp "$program" "$folder/"
cp "$font" "$folder/fonts/"
if ! localedef -i "${locale%%.*}" -f UTF-8 "$work/locales/$locale" >"$work/localedef.log" 2>&1; then
    cat "$work/localedef.log"
    echo "localedef could not compile the locale $locale"
    exit 1
fi
export LOCPATH=$work/locales LANG=$locale LC_ALL=$locale
exec "$wine_run" "$folder/$(basename "$program")" "$@"
