#!/usr/bin/env bash
# Start-up cost of the editor beside a bare Qt window, measured in the same
# run: vormel-startup-bench (the file chooser and the main menu on the demo
# save, ending after the menu's first paint) and vormel-startup-floor (one
# window with one label, ending after its first paint). Wall time comes from
# hyperfine, peak memory (maximum resident set size) from /usr/bin/time -v;
# the script prints both for each program and the ratios editor / floor.
#
# Usage: scripts/startup-bench.sh [--runs N] [--bin DIR] [--instructions]
#   --runs N        timed runs of each program (default 100), taken in 5
#                   rounds that alternate the two programs, so that a change
#                   in the machine's load meets both alike; memory is the
#                   median of a quarter as many runs (at least 5)
#   --bin DIR       use the two programs already built in DIR, build nothing
#   --instructions  also counts the instructions of one run of each program
#                   on the offscreen platform (valgrind's callgrind): a
#                   figure that the machine's load does not move
# Runs on the offscreen platform, and again on an X server (Xvfb) when
# xvfb-run is installed. Exits with status 1 when the wall-time or the
# peak-memory ratio is over the target of 1.1.
set -euo pipefail
cd "$(dirname "$0")/.."

target=1.1
runs=100
rounds=5
bin=""
only=""
instructions=0
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --bin) bin="$2"; shift 2 ;;
        --instructions) instructions=1; shift ;;
        # Internal: measure once on the platform the environment selects.
        --only) only="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--bin DIR] [--instructions]" >&2; exit 2 ;;
    esac
done
per_round=$(( runs / rounds < 2 ? 2 : runs / rounds ))
memory_runs=$(( runs / 4 < 5 ? 5 : runs / 4 ))

# hyperfine and GNU time, from Debian, when they are missing.
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
if ((instructions)); then
    command -v valgrind >/dev/null || missing+=(valgrind)
fi
if [ ${#missing[@]} -gt 0 ]; then
    scripts/apt-install.sh "${missing[@]}"
fi

# Build the two programs with the "bench" preset (Release).
if [ -z "$bin" ]; then
    build=build/bench
    cmake --preset bench >/dev/null
    if ! cmake --build --preset bench --target vormel-startup-bench vormel-startup-floor \
        >"$build/startup-bench-build.log" 2>&1; then
        cat "$build/startup-bench-build.log" >&2
        exit 1
    fi
    bin="$build/bench/startup"
fi
editor="$bin/vormel-startup-bench"
floor="$bin/vormel-startup-floor"
for program in "$editor" "$floor"; do
    if [ ! -x "$program" ]; then
        echo "missing program: $program" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The demo save, written once: each timed run starts, as a user's does, with
# the save already on disk.
demo="${STARTUP_BENCH_DEMO:-$work/demo}"
if [ ! -f "$demo/Save01.fts" ]; then
    mkdir -p "$demo"
    "$editor" --write-demo "$demo"
fi

# The maximum resident set size (KiB) of one run of a command.
peak_rss() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# "within" or "OVER" the target, for a ratio.
verdict() {
    if awk -v r="$1" -v t="$target" 'BEGIN { exit !(r <= t) }'; then
        echo "within $target"
    else
        echo "OVER $target"
    fi
}

failed=0

# Measures both programs on the platform that the environment selects.
measure() {
    local label="$1" r i
    # Both programs must start and end cleanly before they are timed.
    for program in "$editor $demo" "$floor"; do
        # shellcheck disable=SC2086 # the editor's command is split into its words
        if ! $program >/dev/null 2>"$work/err.txt"; then
            echo "$label: $program failed:" >&2
            cat "$work/err.txt" >&2
            exit 1
        fi
    done
    # hyperfine's CSV: command,mean,stddev,median,user,system,min,max (s).
    : >"$work/$label.csv"
    for ((r = 1; r <= rounds; r++)); do
        local first="$editor $demo" second="$floor" first_name=editor second_name=floor
        if ((r % 2 == 0)); then
            first="$floor" second="$editor $demo" first_name=floor second_name=editor
        fi
        hyperfine --shell=none --warmup 3 --runs "$per_round" --style none \
            --export-csv "$work/round.csv" \
            --command-name "$first_name" "$first" --command-name "$second_name" "$second" \
            >"$work/hyperfine.txt" 2>&1 || {
            cat "$work/hyperfine.txt" >&2
            exit 1
        }
        tail -n +2 "$work/round.csv" >>"$work/$label.csv"
    done
    for ((i = 0; i < memory_runs; i++)); do
        echo "editor $(peak_rss "$editor" "$demo")"
        echo "floor $(peak_rss "$floor")"
    done >"$work/$label.rss"

    # Over the rounds: the mean of the means, the mean of the medians, the
    # mean CPU time (user + system), in ms.
    local figures
    figures=$(awk -F, '
        { n[$1]++; mean[$1] += $2; med[$1] += $4; cpu[$1] += $5 + $6 }
        END {
            for (k in n) { mean[k] *= 1000 / n[k]; med[k] *= 1000 / n[k]; cpu[k] *= 1000 / n[k] }
            printf "%.1f %.1f %.1f %.1f %.1f %.1f", mean["editor"], mean["floor"],
                   med["editor"], med["floor"], cpu["editor"], cpu["floor"]
        }' "$work/$label.csv")
    local editor_mean floor_mean editor_median floor_median editor_cpu floor_cpu
    read -r editor_mean floor_mean editor_median floor_median editor_cpu floor_cpu <<<"$figures"
    local editor_rss floor_rss
    editor_rss=$(awk '$1 == "editor" { print $2 }' "$work/$label.rss" | median)
    floor_rss=$(awk '$1 == "floor" { print $2 }' "$work/$label.rss" | median)

    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
    local time_ratio median_ratio cpu_ratio rss_ratio
    time_ratio=$(ratio "$editor_mean" "$floor_mean")
    median_ratio=$(ratio "$editor_median" "$floor_median")
    cpu_ratio=$(ratio "$editor_cpu" "$floor_cpu")
    rss_ratio=$(ratio "$editor_rss" "$floor_rss")
    local time_verdict rss_verdict
    time_verdict=$(verdict "$time_ratio")
    rss_verdict=$(verdict "$rss_ratio")

    echo "== $label: $((per_round * rounds)) timed runs each in $rounds rounds, $memory_runs memory runs each"
    printf "%-22s %10s %10s %7s\n" "" editor floor ratio
    printf "%-22s %10s %10s %7s  %s\n" "wall time, mean (ms)" "$editor_mean" "$floor_mean" \
        "$time_ratio" "$time_verdict"
    printf "%-22s %10s %10s %7s\n" "wall time, median (ms)" "$editor_median" "$floor_median" \
        "$median_ratio"
    printf "%-22s %10s %10s %7s\n" "CPU user+sys (ms)" "$editor_cpu" "$floor_cpu" "$cpu_ratio"
    printf "%-22s %10s %10s %7s  %s\n" "peak RSS (KiB)" "$editor_rss" "$floor_rss" "$rss_ratio" \
        "$rss_verdict"
    case "$time_verdict $rss_verdict" in
        *OVER*) failed=1 ;;
    esac
    return 0
}

if [ -n "$only" ]; then
    measure "$only"
    if [ -n "${STARTUP_BENCH_STATUS:-}" ]; then
        echo "$failed" >"$STARTUP_BENCH_STATUS"
    fi
    exit $failed
fi

# The instructions (millions) of one run of a command, from callgrind.
instruction_count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/Collected :/ { printf "%.1f", $NF / 1e6 }'
}

echo "editor: $editor"
echo "floor:  $floor"
QT_QPA_PLATFORM=offscreen measure offscreen
if ((instructions)); then
    editor_instructions=$(QT_QPA_PLATFORM=offscreen instruction_count "$editor" "$demo")
    floor_instructions=$(QT_QPA_PLATFORM=offscreen instruction_count "$floor")
    printf "%-22s %10s %10s %7s\n" "instructions (M)" "$editor_instructions" \
        "$floor_instructions" \
        "$(awk -v a="$editor_instructions" -v b="$floor_instructions" 'BEGIN { printf "%.2f", a / b }')"
fi

if command -v xvfb-run >/dev/null; then
    # The verdict comes back through a file: xvfb-run's own status also
    # counts a failure to clean up after the X server.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        env QT_QPA_PLATFORM=xcb STARTUP_BENCH_STATUS="$work/xvfb.status" STARTUP_BENCH_DEMO="$demo" \
        "$0" --bin "$bin" --runs "$runs" --only xvfb || true
    [ "$(cat "$work/xvfb.status" 2>/dev/null)" = 0 ] || failed=1
else
    echo "(xvfb-run is not installed: no measurement on an X server)"
fi
exit $failed
