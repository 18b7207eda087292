#!/usr/bin/env bash
# scripts/perf-docs.sh --write-from: the page's tables written from a small
# results file between their markers, the prose around them kept, a figure
# over its target marked, and a page without a table's markers left alone.
# Measures nothing.
# Usage: check-perf-docs.sh PERF_DOCS_SH
set -euo pipefail
perf_docs=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# The results of a run: a few benchmarks (the others are missing), wall and
# CPU time in µs, processes in ms and KiB.
cat >"$tmp/results.json" <<'EOF'
{
 "run": {"command": "scripts/perf-docs.sh --cores 1-3", "start": "2026-01-02 03:04", "end": "03:14",
         "commit": "abc1234", "nproc": 4, "cpu": "Test CPU", "memory": "8 GiB",
         "system": "Debian GNU/Linux 12 (bookworm)", "kernel": "Linux 6.1", "qt": "6.4.2",
         "fs": "ext4", "cores": "1,2,3", "load_start": "0.50 0.40 0.30",
         "load_end": "1.50 1.00 0.50", "note": "two builds ran beside it",
         "repetitions": 3, "set_repetitions": 1, "runs": 3, "startup_runs": 3},
 "bench": {
  "BM_WriteSaveOneName": {"wall": [300, 400, 500], "cpu": [110, 120, 130]},
  "BM_FloorUndoableWriteOneName": {"wall": [100, 200, 300], "cpu": [100, 100, 100]},
  "BM_FloorWriteOneName": {"wall": [1000, 2000, 3000], "cpu": [5, 5, 5]}
 },
 "proc": {
  "diff": {"wall": [10, 20, 30], "cpu": [9, 9, 9], "rss": [9000, 9000, 9000]},
  "cmp": {"wall": [20, 20, 20], "cpu": [10, 10, 10], "rss": [2000, 2000, 2000]},
  "dump-one": {"wall": [1000, 1000, 1000], "cpu": [900, 900, 900], "rss": [8000, 8000, 8000]},
  "dump-per-file": {"wall": [2000, 2500, 3500], "cpu": [2000, 2000, 2000], "rss": [8000, 8000, 8000]},
  "startup-offscreen-editor": {"wall": [40, 44, 48], "cpu": [30, 30, 30], "rss": [28000, 28000, 28000]},
  "startup-offscreen-floor": {"wall": [40, 40, 40], "cpu": [30, 30, 30], "rss": [26000, 26000, 26000]}
 },
 "syscalls": {"rows": [["load", "1", "1", "0", "0", "1", "0", "1", "0", "4", "0", "26 829", "–", "0/0/0/0"]],
              "checks": [["PASS", "load: at most four calls on the save (4)"],
                         ["FAIL", "save of one changed name writes one run (2 writes; 1 on a later save)"]]}
}
EOF

# The page: prose around every table's markers, one table holding old rows.
page() {
    echo "# Performance"
    echo
    for name in run operations cli set startup syscalls cases; do
        echo "Prose before $name."
        echo "<!-- BEGIN generated: $name -->"
        [ "$name" = cli ] && echo "| an old row copied by hand | 1.02 |"
        echo "<!-- END generated -->"
        echo
    done
    echo "Closing prose."
}
page >"$tmp/page.md"

# expect NAME TEXT: the written page holds TEXT (a fixed string).
expect() {
    if ! grep -qF -- "$2" "$tmp/page.md"; then
        echo "$1: the page lacks: $2"
        failed=1
    fi
}

"$perf_docs" --write-from "$tmp/results.json" --doc "$tmp/page.md" >/dev/null 2>&1
expect provenance 'Written by `scripts/perf-docs.sh`, as `scripts/perf-docs.sh --cores 1-3`, from 2026-01-02 03:04 to 03:14 UTC'
expect machine '`nproc` 4, Test CPU, 8 GiB of memory'
expect load 'load average 0.50 0.40 0.30 at the start and 1.50 1.00 0.50 at the end; two builds ran beside it.'
expect over '| save of one name / its undoable floor | wall | 400.0 µs (300.0 µs–500.0 µs) | 200.0 µs (100.0 µs–300.0 µs) | 2.00 | ≤ 1.3 | **OVER** |'
expect within '|  | CPU | 120.0 µs (110.0 µs–130.0 µs) | 100.0 µs (100.0 µs–100.0 µs) | 1.20 | ≤ 1.3 | within |'
expect no-target '| undoable floor / plain floor: one name | wall | 200.0 µs (100.0 µs–300.0 µs) | 2.00 ms (1.00 ms–3.00 ms) | 0.10 |  |  |'
expect at-least '| `vormel-save dump` of 1 000 saves: one process per file / one call | wall | 2.50 s (2.00 s–3.50 s) | 1.00 s (1.00 s–1.00 s) | 2.50 | ≥ 3 | **OVER** |'
expect memory "| \`vormel-save diff\`'s peak memory | peak memory | 9000 KiB (9000 KiB–9000 KiB) | | | < 8 MiB | **OVER** |"
expect startup '|  | peak memory | 28000 KiB (28000 KiB–28000 KiB) | 26000 KiB (26000 KiB–26000 KiB) | 1.08 | ≤ 1.1 | within |'
expect missing '| scenario change with a start position / its undoable floor | wall | not measured | not measured | | ≤ 1.3 | **NOT MEASURED** |'
expect no-xvfb '(No X server: Xvfb is not installed.)'
expect syscalls '| load | 1 | 1 | 0 | 0 | 1 | 0 | 1 | 0 | 4 | 0 | 26 829 | – | 0/0/0/0 |'
expect check '| save of one changed name writes one run (2 writes; 1 on a later save) | **MISSED** |'
expect cases '| `BM_FloorWriteOneName` | 2.00 ms (1.00 ms–3.00 ms) | 5.00 µs (5.00 µs–5.00 µs) | 3 |'
if grep -qF 'an old row copied by hand' "$tmp/page.md"; then
    echo "old rows: the cli table kept a row from before"
    failed=1
fi
# The prose is the page's own: the page less its tables is as it was.
outside() { sed '/<!-- BEGIN generated/,/<!-- END generated/{//!d}' "$1"; }
if ! diff <(outside "$tmp/page.md") <(page | outside /dev/stdin) >/dev/null; then
    echo "prose: the text outside the markers changed"
    failed=1
fi
# Writing again changes nothing.
cp "$tmp/page.md" "$tmp/first.md"
"$perf_docs" --write-from "$tmp/results.json" --doc "$tmp/page.md" >/dev/null 2>&1
if ! cmp -s "$tmp/first.md" "$tmp/page.md"; then
    echo "again: a second write changed the page"
    failed=1
fi

# A page without the markers of one table: an error naming it, the page as it was.
page | sed '/BEGIN generated: startup/d' >"$tmp/partial.md"
cp "$tmp/partial.md" "$tmp/partial-before.md"
if "$perf_docs" --write-from "$tmp/results.json" --doc "$tmp/partial.md" >/dev/null 2>"$tmp/err.txt"; then
    echo "markers: a page without the startup table's markers was written"
    failed=1
elif ! grep -qF startup "$tmp/err.txt" || ! cmp -s "$tmp/partial.md" "$tmp/partial-before.md"; then
    echo "markers: expected an error naming 'startup' and the page unchanged; got:"
    cat "$tmp/err.txt"
    failed=1
fi

exit $failed
