#!/usr/bin/env bash
# Prints the lines of a failed step's log that name the cause, from line FIRST
# on: the first error (a compiler's "error:", "CMake Error", ...), else the
# first "FAILED" (ninja's failed command, a failed test), else the first
# "not available" or "No such file", with a few lines around it; where no line
# says so, the log's last 20 lines. ctest's lines that start a test or report
# it passed do not count, and very long lines (a compiler's command line) are
# cut.
# Usage: log-cause.sh LOG [FIRST]
set -uo pipefail
log=$1
first=${2:-1}

# "error" as a word of its own, in any case: not SaveError.cpp or -Werror.
hit=""
for cause in '\b([Ee]rror|ERROR)\b' 'FAILED' 'not available|No such file'; do
    hit=$(tail -n "+$first" "$log" | grep -nE "$cause" |
        grep -vE '^[0-9]+:( +Start +[0-9]+: | *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed)' |
        head -n 1 | cut -d: -f1)
    [ -n "$hit" ] && break
done
if [ -n "$hit" ]; then
    line=$((first + hit - 1))
    from=$((line > 6 ? line - 6 : 1))
    sed -n "${from},$((line + 8))p" "$log"
else
    tail -n 20 "$log"
fi | cut -c 1-400 | sed 's/^/    /'
