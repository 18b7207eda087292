#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without errors, warnings or
# hints, and hands the editor the one file it is opened with (%f).
# Usage: check-desktop-entry.sh ENTRY. Exits 77 when the validator is missing.
set -euo pipefail
entry=$1

if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate is not installed (Debian package desktop-file-utils)"
    exit 77
fi
if ! report=$(desktop-file-validate "$entry" 2>&1) || [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
exec_line=$(grep '^Exec=' "$entry")
if [[ "$exec_line" != "Exec=vormel-editor %f" ]]; then
    echo "$entry: $exec_line should pass the opened file: Exec=vormel-editor %f"
    exit 1
fi
