#!/usr/bin/env bash
# Each file operation of the editor against its floor, the same job done with
# nothing but the system calls it needs, measured in one run:
#   - load, save of every field, scenario change with a start position and a
#     save with no change (demo save and 100 MiB): bench/bench_save, the
#     editor's operation and its floor in C (bench/floor) in one process, the
#     repetitions of all cases interleaved at random; medians of wall time;
#   - File1 on a folder of 100 000 entries: bench/bench_chooser, Form1
#     opening the folder against one readdir pass; medians of wall time;
#   - vormel-save diff of two 100 MiB files against cmp -l, and vormel-save
#     dump over 1 000 saves in one call against one process per file (and
#     xxd per file): hyperfine, means of wall time, with the output going to
#     a pipe (GNU cmp skips its work when it writes to /dev/null); peak
#     memory from /usr/bin/time.
#
# Usage: scripts/floor-bench.sh [--repetitions N]
#   --repetitions N   repetitions of each Google benchmark (default 5)
# Prints one ratio per row, operation / floor, with the target beside it.
# The ratios are the figures to compare: every write is flushed (fsync), so
# the absolute times of the writing rows are mostly the disk's.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=5
while [ $# -gt 0 ]; do
    case "$1" in
        --repetitions) repetitions="$2"; shift 2 ;;
        *) echo "usage: $0 [--repetitions N]" >&2; exit 2 ;;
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
        --benchmark_report_aggregates_only=true --benchmark_format=json \
        --benchmark_out="$4" --benchmark_out_format=json >/dev/null 2>"$work/gbench.err" || {
        cat "$work/gbench.err" >&2
        exit 1
    }
}
gbench "$bin/bench_save" \
    'BM_ReadSave|BM_WriteSaveEveryField|BM_ChangeScenario/start:1|NoChangeFirstAfterLoad|BM_Floor' \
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

echo "== hyperfine: diff of two 100 MiB files, dump over 1 000 saves"
hyperfine() {
    command hyperfine "$@" 2>"$work/hyperfine.err" || {
        cat "$work/hyperfine.err" >&2
        exit 1
    }
}
hyperfine --style none --output=pipe --ignore-failure --warmup 2 --runs 10 \
    --export-json "$work/diff.json" \
    --command-name diff "$save_cli diff $big_a $big_b" \
    --command-name cmp "cmp -l $big_a $big_b" >/dev/null
hyperfine --style none --output=pipe --warmup 1 --runs 3 --export-json "$work/dump.json" \
    --command-name one-call "$save_cli dump $work/many/*.fts" \
    --command-name per-file "for f in $work/many/*.fts; do $save_cli dump \"\$f\"; done" \
    --command-name xxd "for f in $work/many/*.fts; do xxd \"\$f\"; done" >/dev/null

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

python3 - "$work" "$diff_rss" "$cmp_rss" "$long_rss" "$demo_rss" <<'EOF'
import json, sys

work, diff_rss, cmp_rss, long_rss, demo_rss = sys.argv[1], *map(int, sys.argv[2:])

def medians(path):
    """Median wall time of each benchmark, in µs."""
    runs = json.load(open(path))["benchmarks"]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    return {r["run_name"]: r["real_time"] * scale[r["time_unit"]]
            for r in runs if r.get("aggregate_name") == "median"}

def means(path):
    """Mean wall time of each hyperfine command, in ms."""
    return {r["command"]: r["mean"] * 1e3 for r in json.load(open(path))["results"]}

g = medians(f"{work}/save.json") | medians(f"{work}/chooser.json")
t = lambda name: g[name + "/real_time"]
h = means(f"{work}/diff.json") | means(f"{work}/dump.json")

def us(v):
    return f"{v / 1e3:.2f} ms" if v >= 1000 else f"{v:.1f} µs"

rows = [
    ("load of the demo save", us(t("BM_ReadSave/record:0")), us(t("BM_FloorLoad")),
     t("BM_ReadSave/record:0") / t("BM_FloorLoad"), "≤ 1.5"),
    ("  the same, once the editor wrote it (its record file there)",
     us(t("BM_ReadSave/record:1")), us(t("BM_FloorLoad")),
     t("BM_ReadSave/record:1") / t("BM_FloorLoad"), ""),
    ("save of every field", us(t("BM_WriteSaveEveryField")), us(t("BM_FloorWriteEveryField")),
     t("BM_WriteSaveEveryField") / t("BM_FloorWriteEveryField"), "≤ 2"),
    ("  the same against the floor of an undoable write (rollback record first)",
     us(t("BM_WriteSaveEveryField")), us(t("BM_FloorUndoableWriteEveryField")),
     t("BM_WriteSaveEveryField") / t("BM_FloorUndoableWriteEveryField"), ""),
    ("  the undoable floor against the plain one", us(t("BM_FloorUndoableWriteEveryField")),
     us(t("BM_FloorWriteEveryField")),
     t("BM_FloorUndoableWriteEveryField") / t("BM_FloorWriteEveryField"), ""),
    ("scenario change with a start position", us(t("BM_ChangeScenario/start:1")),
     us(t("BM_FloorChangeScenario/start:1")),
     t("BM_ChangeScenario/start:1") / t("BM_FloorChangeScenario/start:1"), "≤ 2"),
    ("  the same against the floor of an undoable write", us(t("BM_ChangeScenario/start:1")),
     us(t("BM_FloorUndoableChangeScenario")),
     t("BM_ChangeScenario/start:1") / t("BM_FloorUndoableChangeScenario"), ""),
    ("save with no change, demo save (first after load)",
     us(t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:0")), us(t("BM_FloorNoChange/MiB:0")),
     t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:0") / t("BM_FloorNoChange/MiB:0"), ""),
    ("save with no change, 100 MiB save (first after load)",
     us(t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:100")), us(t("BM_FloorNoChange/MiB:100")),
     t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:100") / t("BM_FloorNoChange/MiB:100"), ""),
    ("  the same, 100 MiB / demo save", us(t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:100")),
     us(t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:0")),
     t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:100")
     / t("BM_WriteSaveNoChangeFirstAfterLoad/MiB:0"), "≤ 2"),
    ("  peak memory, 100 MiB / demo save", f"{long_rss} KiB", f"{demo_rss} KiB",
     long_rss / demo_rss, ""),
    ("File1 on a folder of 100 000 entries", us(t("BM_File1List")), us(t("BM_FloorList")),
     t("BM_File1List") / t("BM_FloorList"), "≤ 2"),
    ("vormel-save diff of two 100 MiB files / cmp -l", f"{h['diff']:.1f} ms",
     f"{h['cmp']:.1f} ms", h["diff"] / h["cmp"], "≤ 1.5"),
    ("  peak memory, diff / cmp -l", f"{diff_rss} KiB", f"{cmp_rss} KiB",
     diff_rss / cmp_rss, "< 8 MiB"),
]
rate = {k: 1000 / (h[k] / 1e3) for k in ("one-call", "per-file", "xxd")}
rows += [
    ("vormel-save dump of 1 000 saves, files/s: one call / one process each",
     f"{rate['one-call']:.0f}/s", f"{rate['per-file']:.0f}/s",
     rate["one-call"] / rate["per-file"], "≥ 3"),
    ("  one process each against xxd per file (ratio of times)", f"{rate['per-file']:.0f}/s",
     f"{rate['xxd']:.0f}/s", rate["xxd"] / rate["per-file"], ""),
    ("  one call against xxd per file (ratio of times)", f"{rate['one-call']:.0f}/s",
     f"{rate['xxd']:.0f}/s", rate["xxd"] / rate["one-call"], ""),
]

print(f"{'row':<72} {'operation':>12} {'floor':>12} {'ratio':>8}  target")
for name, op, fl, ratio, target in rows:
    print(f"{name:<72} {op:>12} {fl:>12} {ratio:>7.2f}×  {target}")
print()
print("writes of the floors:",
      ", ".join(f"{r['run_name'].split('/real_time')[0]} {int(r['writes'])}"
                for r in json.load(open(f"{work}/save.json"))["benchmarks"]
                if r.get("aggregate_name") == "median" and "writes" in r))
EOF
