#!/usr/bin/env bash
# Each file operation of the editor against its floor, the same job done with
# nothing but the system calls it needs (bench/floor, in C), measured in one
# run, each operation interleaved with its floor so that the machine's load
# meets both alike:
#   - load, save of one name, save of every field, scenario change with a
#     start position and a save with no change (demo save and 100 MiB):
#     bench/bench_save, the editor's operation and its floors in one
#     process, the repetitions of all cases interleaved at random;
#   - File1 on a folder of 100 000 entries: bench/bench_chooser, Form1
#     opening the folder against one readdir pass, interleaved the same way;
#   - vormel-save diff of two 100 MiB files against cmp -l, and vormel-save
#     dump over 1 000 saves in one call against one process per file (and
#     xxd per file): hyperfine, in rounds that each run every command of the
#     row in turn, with the output going to a pipe (GNU cmp skips its work
#     when it writes to /dev/null); peak memory from /usr/bin/time.
#
# Usage: scripts/floor-bench.sh [--repetitions N] [--rounds N]
#   --repetitions N   repetitions of each Google benchmark (default 5)
#   --rounds N        hyperfine rounds of the command-line rows (default 3)
# Run it pinned to idle cores, e.g. taskset -c 12-14 scripts/floor-bench.sh.
# Prints one row per operation: the median over the repetitions of the
# operation and of its floor, each with its spread (lowest and highest),
# and the ratio of the medians with the target beside it; for the Google
# benchmarks both wall time and CPU time (user and system time of the
# measuring thread). Every write is flushed (fsync), so the wall times of the
# writing rows are mostly the disk's and move with its load; their CPU times
# move far less.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=5
rounds=3
while [ $# -gt 0 ]; do
    case "$1" in
        --repetitions) repetitions="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        *) echo "usage: $0 [--repetitions N] [--rounds N]" >&2; exit 2 ;;
    esac
done

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
command -v cmp >/dev/null || missing+=(diffutils)
command -v xxd >/dev/null || missing+=(xxd)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
    scripts/apt-install.sh "${missing[@]}"
fi

build=build/bench
cmake --preset bench >/dev/null
if ! cmake --build --preset bench --target vormel_bench_all vormel-demo vormel-save \
    >"$build/floor-bench-build.log" 2>&1; then
    cat "$build/floor-bench-build.log" >&2
    exit 1
fi
bin=$build/bench
save_cli=$build/src/cli/vormel-save

# Work files on the disk of the build tree, as the benchmarks' own folders.
work=$(pwd)/$build/floor-bench
rm -rf "$work"
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
trap 'rm -rf "$work"' EXIT

echo "== Google benchmarks ($repetitions repetitions each, interleaved at random)"
gbench() {
    "$1" --benchmark_filter="$2" --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true --benchmark_min_time="$3" \
        --benchmark_display_aggregates_only=true --benchmark_format=json \
        --benchmark_out="$4" --benchmark_out_format=json >/dev/null 2>"$work/gbench.err" || {
        cat "$work/gbench.err" >&2
        exit 1
    }
}
gbench "$bin/bench_save" \
    '.' \
    0.2 "$work/save.json"
gbench "$bin/bench_chooser" 'BM_File1List|BM_FloorList' 0.3 "$work/chooser.json"

# The two 100 MiB saves of diff: the demo save followed by zero bytes, the
# second with a changed name, a changed item count and a byte changed in the
# middle and at the end of the tail.
"$build/tools/vormel-demo" "$work/demo" >/dev/null
big_a=$work/big-a.fts
big_b=$work/big-b.fts
cp "$work/demo/Save01.fts" "$big_a"
demo_size=$(stat -c %s "$big_a")
head -c $((100 * 1024 * 1024 - demo_size)) /dev/zero >>"$big_a"
cp "$big_a" "$big_b"
poke() { printf '%b' "$2" | dd of="$big_b" bs=1 seek="$1" conv=notrunc status=none; }
poke 9255 'XY'                      # platoon 0's name
poke 26819 '\x07'                   # the first item count
poke $((50 * 1024 * 1024)) '\x01'   # the middle of the tail
poke $((100 * 1024 * 1024 - 1)) '\x02'

# 1 000 saves for dump: the demo save under 1 000 names.
mkdir "$work/many"
for ((i = 0; i < 1000; i++)); do
    printf -v name 'Save%04d.fts' "$i"
    cp "$work/demo/Save01.fts" "$work/many/$name"
done

echo "== hyperfine: diff of two 100 MiB files, dump over 1 000 saves ($rounds rounds)"
hyperfine() {
    command hyperfine "$@" 2>"$work/hyperfine.err" || {
        cat "$work/hyperfine.err" >&2
        exit 1
    }
}
for ((round = 0; round < rounds; round++)); do
    hyperfine --style none --output=pipe --ignore-failure --warmup 1 --runs 4 \
        --export-json "$work/diff-$round.json" \
        --command-name diff "$save_cli diff $big_a $big_b" \
        --command-name cmp "cmp -l $big_a $big_b" >/dev/null
    hyperfine --style none --output=pipe --warmup 0 --runs 1 --export-json "$work/dump-$round.json" \
        --command-name one-call "$save_cli dump $work/many/*.fts" \
        --command-name per-file "for f in $work/many/*.fts; do $save_cli dump \"\$f\"; done" \
        --command-name xxd "for f in $work/many/*.fts; do xxd \"\$f\"; done" >/dev/null
done

# Peak memory (KiB): the diff and cmp with their output into a pipe, and the
# first save with no change on the 100 MiB save beside the same on the demo
# save (bench/syscall_driver save-none).
peak() {
    local out=$work/peak.txt
    /usr/bin/time -f %M -o "$out" "$@" | cat >/dev/null || true
    tail -n 1 "$out" # after "Command exited with non-zero status", where there is one
}
mkdir "$work/long"
cp "$big_a" "$work/long/Save01.fts"
diff_rss=$(peak "$save_cli" diff "$big_a" "$big_b")
cmp_rss=$(peak cmp -l "$big_a" "$big_b")
long_rss=$(peak "$bin/syscall_driver" save-none "$work/long" 2>/dev/null)
demo_rss=$(peak "$bin/syscall_driver" save-none "$work/demo" 2>/dev/null)

python3 - "$work" "$rounds" "$diff_rss" "$cmp_rss" "$long_rss" "$demo_rss" <<'EOF'
import json, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])
diff_rss, cmp_rss, long_rss, demo_rss = map(int, sys.argv[3:])
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def gbench(path):
    """Every repetition of each benchmark: its wall and CPU time, in µs."""
    runs = {}
    for r in json.load(open(path))["benchmarks"]:
        if r.get("run_type") != "iteration":
            continue
        name = r["run_name"].removesuffix("/real_time")
        k = scale[r["time_unit"]]
        runs.setdefault(name, {"wall": [], "cpu": []})
        runs[name]["wall"].append(r["real_time"] * k)
        runs[name]["cpu"].append(r["cpu_time"] * k)
    return runs


def hyper(paths):
    """Every run of each hyperfine command over the rounds: wall time, in ms."""
    runs = {}
    for path in paths:
        for r in json.load(open(path))["results"]:
            runs.setdefault(r["command"], []).extend(t * 1e3 for t in r["times"])
    return runs


g = gbench(f"{work}/save.json") | gbench(f"{work}/chooser.json")
h = hyper([f"{work}/diff-{i}.json" for i in range(rounds)]) | hyper(
    [f"{work}/dump-{i}.json" for i in range(rounds)])


def fmt(v):
    return f"{v / 1e3:.2f} ms" if v >= 1000 else f"{v:.1f} µs" if v >= 10 else f"{v:.2f} µs"


def cell(values, unit=fmt):
    """Median, and the lowest and highest value, of the repetitions."""
    return f"{unit(statistics.median(values))} ({unit(min(values))}–{unit(max(values))})"


rows = []


def row(name, op, floor, target="", kind="wall", unit=fmt):
    """One row: op against floor, both lists of values."""
    ratio = statistics.median(op) / statistics.median(floor)
    rows.append((name, kind, cell(op, unit), cell(floor, unit), ratio, target))


def both(name, op, floor, target=""):
    """Wall time and CPU time of a Google benchmark against its floor."""
    row(name, g[op]["wall"], g[floor]["wall"], target, "wall")
    row("", g[op]["cpu"], g[floor]["cpu"], target, "CPU")


both("load of the demo save / open, fstat, read, close", "BM_ReadSave/record:0",
     "BM_FloorLoadPlain", "≤ 1.5")
both("  the same / its floor: and the look for its two rollback records", "BM_ReadSave/record:0",
     "BM_FloorLoad/record:0", "≤ 1.5")
both("  once the editor wrote it (its cleared record file there) / its floor",
     "BM_ReadSave/record:1", "BM_FloorLoad/record:1")
both("save of one name / its undoable floor", "BM_WriteSaveOneName", "BM_FloorUndoableWriteOneName",
     "≤ 1.3")
both("save of every field / its undoable floor", "BM_WriteSaveEveryField",
     "BM_FloorUndoableWriteEveryField", "≤ 1.3")
both("scenario change with a start position / its undoable floor", "BM_ChangeScenario/start:1",
     "BM_FloorUndoableChangeScenario", "≤ 1.3")
both("  undoable floor / plain floor: one name", "BM_FloorUndoableWriteOneName",
     "BM_FloorWriteOneName")
both("  undoable floor / plain floor: every field", "BM_FloorUndoableWriteEveryField",
     "BM_FloorWriteEveryField")
both("  undoable floor / plain floor: scenario change", "BM_FloorUndoableChangeScenario",
     "BM_FloorChangeScenario/start:1")
nochange = g["BM_WriteSaveNoChangeFirstAfterLoad/MiB:0"]
nochange_long = g["BM_WriteSaveNoChangeFirstAfterLoad/MiB:100"]
rows.append(("save with no change, first after the load (no system call: no floor)", "wall",
             cell(nochange["wall"]), "", None, ""))
row("  the same, 100 MiB save / demo save", nochange_long["wall"], nochange["wall"], "≤ 2")
rows.append(("  peak memory, 100 MiB / demo save", "", f"{long_rss} KiB", f"{demo_rss} KiB",
             long_rss / demo_rss, ""))
both("File1 on a folder of 100 000 entries / one readdir pass", "BM_File1List", "BM_FloorList",
     "≤ 2")
ms = lambda v: f"{v:.1f} ms"
row("vormel-save diff of two 100 MiB files / cmp -l", h["diff"], h["cmp"], "≤ 1.5", unit=ms)
rows.append(("  peak memory, diff / cmp -l", "", f"{diff_rss} KiB", f"{cmp_rss} KiB",
             diff_rss / cmp_rss, "< 8 MiB"))
row("vormel-save dump of 1 000 saves: one process each / one call (time)", h["per-file"],
    h["one-call"], "≥ 3", unit=ms)
row("  xxd per file / one call (time)", h["xxd"], h["one-call"], unit=ms)
row("  xxd per file / one process each (time)", h["xxd"], h["per-file"], unit=ms)

print("| Benchmark | Wall time: median (lowest–highest) | CPU time: median (lowest–highest) |")
print("|---|---:|---:|")
for name, v in sorted(g.items()):
    print(f"| `{name}` | {cell(v['wall'])} | {cell(v['cpu'])} |")
print()
print("| Row | Time | Operation: median (lowest–highest) | Floor: median (lowest–highest) "
      "| Ratio of medians | Target |")
print("|---|---|---:|---:|---:|---|")
for name, kind, op, fl, ratio, target in rows:
    r = "" if ratio is None else f"{ratio:.2f}"
    print(f"| {name} | {kind} | {op} | {fl} | {r} | {target} |")
print()
print("Repetitions:", ", ".join(f"{n} {len(v['wall'])}" for n, v in sorted(g.items())))
print("hyperfine runs:", ", ".join(f"{n} {len(v)}" for n, v in sorted(h.items())))
print("writes of the floors:",
      ", ".join(f"{r['run_name'].split('/real_time')[0]} {int(r['writes'])}"
                for r in json.load(open(f"{work}/save.json"))["benchmarks"]
                if r.get("aggregate_name") == "median" and "writes" in r))
EOF
