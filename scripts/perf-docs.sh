#!/usr/bin/env bash
# Runs every benchmark of the editor beside its floor and writes the tables of
# docs/performance.md between its "BEGIN generated" and "END generated"
# marker comments, with this run's command, time and machine. Nothing in the
# page's tables is copied by hand.
#
# What it measures, each operation interleaved with its floor so that the
# machine's load meets both alike:
#   - load, saves, scenario change, save with no change: bench/bench_save,
#     the editor's operations and their floors in C (bench/floor) in one
#     process, the repetitions of all cases interleaved at random;
#   - File1 on a folder of 100 000 entries against one readdir pass
#     (bench/bench_chooser, the same way);
#   - vormel-save set over 1 000 saves against the editor's saves and the
#     floor of the same writes (bench/bench_set);
#   - vormel-save diff against cmp -l, vormel-save dump against one process
#     per file and xxd, the save with no change on a 100 MiB save, and
#     start-up against a bare Qt window (offscreen, and under Xvfb where it is
#     installed): one process per run, the commands of a row in turn
#     (ABBA order), wall time, CPU time and peak memory of each run;
#   - the system calls of each operation and its floor (scripts/syscalls.sh).
#
# Usage: scripts/perf-docs.sh [OPTION]...
#   --cores LIST          run pinned to these cores (taskset -c LIST)
#   --repetitions N       repetitions of each bench_save and bench_chooser case (default 15)
#   --set-repetitions N   repetitions of each bench_set case (default 5)
#   --runs N              runs of each command-line row's commands (default 10)
#   --startup-runs N      runs of the editor and of the bare window per platform (default 60)
#   --note TEXT           added to the page's machine line (e.g. what else ran)
#   --doc FILE            the page to write (default docs/performance.md)
#   --no-write            measure and print the tables; leave the page alone
#   --write-from JSON     measure nothing: write the page from a results file
#                         of an earlier run (build/bench/perf-docs-results.json)
# With the defaults a run takes about 10 minutes. It exits with status 1 when
# the page could not be written; a figure over its target is written and
# marked, not an error.
set -euo pipefail

# The command as given, an argument with a space in single quotes.
invoked=scripts/perf-docs.sh
for arg in "$@"; do
    [[ $arg == *[[:space:]]* ]] && arg="'$arg'"
    invoked+=" $arg"
done
args=("$@")
cores=""
repetitions=15
set_repetitions=5
runs=10
startup_runs=60
note=""
doc=""
write=1
from=""
usage="usage: $0 [--cores LIST] [--repetitions N] [--set-repetitions N] [--runs N]"
usage+=" [--startup-runs N] [--note TEXT] [--doc FILE] [--no-write] [--write-from JSON]"
while [ $# -gt 0 ]; do
    case "$1" in
        --cores) cores="$2"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        --set-repetitions) set_repetitions="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --startup-runs) startup_runs="$2"; shift 2 ;;
        --note) note="$2"; shift 2 ;;
        --doc) doc="$2"; shift 2 ;;
        --no-write) write=0; shift ;;
        --write-from) from="$2"; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
# The files named on the command line, from the folder it was given in.
[ -n "$from" ] && from=$(realpath "$from")
[ -n "$doc" ] && [ "$doc" != - ] && doc=$(realpath "$doc")
cd "$(dirname "$0")/.."
doc=${doc:-docs/performance.md}

# The page's writer: the results file and the page; prints the tables when
# the page is "-".
write_page() {
    python3 - "$1" "$2" <<'EOF'
import json, re, statistics, sys

results_path, doc_path = sys.argv[1], sys.argv[2]
res = json.load(open(results_path))
bench, proc = res["bench"], res["proc"]


def fmt(v):
    """A time in µs."""
    if v >= 1e6:
        return f"{v / 1e6:.2f} s"
    if v >= 1000:
        return f"{v / 1e3:.2f} ms"
    return f"{v:.1f} µs" if v >= 10 else f"{v:.2f} µs"


def ms(v):
    return fmt(v * 1e3)


def kib(v):
    return f"{v:.0f} KiB"


def cell(values, unit):
    """Median, and the lowest and highest value."""
    return f"{unit(statistics.median(values))} ({unit(min(values))}–{unit(max(values))})"


def verdict(value, target):
    """'within' or 'OVER' for a target such as '≤ 1.3', '≥ 3' or '< 8192'."""
    if not target:
        return ""
    op, limit = target.split()[0], float(target.split()[1])
    ok = {"≤": value <= limit, "≥": value >= limit, "<": value < limit}[op]
    return "within" if ok else "**OVER**"


HEAD = ("| Row | Time | Operation: median (lowest–highest) | Floor: median (lowest–highest) "
        "| Ratio of medians | Target | |\n|---|---|---:|---:|---:|---|---|")


def line(name, kind, op, floor, unit, target=""):
    """One row: the operation against its floor, both lists of values (None
    for a benchmark that the run did not have)."""
    if op is None or floor is None:
        return (f"| {name} | {kind} | {'not measured' if op is None else cell(op, unit)} "
                f"| {'not measured' if floor is None else cell(floor, unit)} | | {target} "
                f"| **NOT MEASURED** |")
    ratio = statistics.median(op) / statistics.median(floor)
    return (f"| {name} | {kind} | {cell(op, unit)} | {cell(floor, unit)} | {ratio:.2f} "
            f"| {target} | {verdict(ratio, target)} |")


def alone(name, kind, op, unit, target, limit):
    """One row with no floor: the operation's median against a limit."""
    if op is None:
        return f"| {name} | {kind} | not measured | | | {target} | **NOT MEASURED** |"
    m = statistics.median(op)
    return (f"| {name} | {kind} | {cell(op, unit)} | | | {target} "
            f"| {verdict(m, target.split()[0] + ' ' + str(limit))} |")


unmeasured = set()


def values(table, name, kind):
    """The values of one benchmark or command, None where the run had none."""
    if name not in table:
        if name not in unmeasured:
            print(f"not measured: {name}", file=sys.stderr)
        unmeasured.add(name)
        return None
    return table[name][kind]


def bench_rows(name, op, floor, target=""):
    """Wall and CPU time of a Google benchmark against its floor."""
    return [line(name, "wall", values(bench, op, "wall"), values(bench, floor, "wall"), fmt,
                 target),
            line("", "CPU", values(bench, op, "cpu"), values(bench, floor, "cpu"), fmt, target)]


def both_floors(kind):
    """The undoable floor of one name and the plain copy's, added repetition
    by repetition: the floor of the first save after a load."""
    write = values(bench, "BM_FloorUndoableWriteOneName", kind)
    copy = values(bench, "BM_FloorCopy", kind)
    return None if write is None or copy is None else [a + b for a, b in zip(write, copy)]


def proc_rows(name, op, floor, target="", memory_target=""):
    """Wall time, CPU time and, unless memory_target is None, the peak memory
    of two commands."""
    rows = [line(name, "wall", values(proc, op, "wall"), values(proc, floor, "wall"), ms, target),
            line("", "CPU", values(proc, op, "cpu"), values(proc, floor, "cpu"), ms, target)]
    if memory_target is not None:
        rows.append(line("", "peak memory", values(proc, op, "rss"), values(proc, floor, "rss"),
                         kib, memory_target))
    return rows


run = res["run"]
regions = {}
regions["run"] = [
    f"Written by `scripts/perf-docs.sh`, as `{run['command']}`, from {run['start']} to "
    f"{run['end']} UTC, on the commit {run['commit']}.",
    "",
    f"Machine: `nproc` {run['nproc']}, {run['cpu']}, {run['memory']} of memory, {run['system']}, "
    f"{run['kernel']}, Qt {run['qt']}, the build tree on {run['fs']}; the run pinned to the "
    f"cores {run['cores']}; load average {run['load_start']} at the start and "
    f"{run['load_end']} at the end" + (f"; {run['note']}" if run.get("note") else "") + ".",
    "",
    f"Repetitions: {run['repetitions']} of each `bench_save` and `bench_chooser` case, "
    f"{run['set_repetitions']} of each `bench_set` case, {run['runs']} runs of each "
    f"command-line command, {run['startup_runs']} runs of each start-up program per platform.",
]

regions["operations"] = [HEAD] + sum([
    bench_rows("load of the demo save / open, fstat, read, close", "BM_ReadSave/record:0",
               "BM_FloorLoadPlain", "≤ 1.5"),
    bench_rows("load of the demo save / its floor with the two record lookups",
               "BM_ReadSave/record:0", "BM_FloorLoad/record:0", "≤ 1.5"),
    bench_rows("load once the editor wrote the save / its floor", "BM_ReadSave/record:1",
               "BM_FloorLoad/record:1"),
    bench_rows("save of one name / its undoable floor", "BM_WriteSaveOneName",
               "BM_FloorUndoableWriteOneName", "≤ 1.3"),
    bench_rows("save of every field / its undoable floor", "BM_WriteSaveEveryField",
               "BM_FloorUndoableWriteEveryField", "≤ 1.3"),
    bench_rows("scenario change with a start position / its undoable floor",
               "BM_ChangeScenario/start:1", "BM_FloorUndoableChangeScenario", "≤ 1.3"),
    [line("first save after a load / undoable floor of one name plus a plain copy", "wall",
          values(bench, "BM_WriteSaveOneNameFirstAfterLoad", "wall"), both_floors("wall"), fmt,
          "≤ 1.5"),
     line("", "CPU", values(bench, "BM_WriteSaveOneNameFirstAfterLoad", "cpu"),
          both_floors("cpu"), fmt, "≤ 1.5")],
    bench_rows("undoable floor / plain floor: one name", "BM_FloorUndoableWriteOneName",
               "BM_FloorWriteOneName"),
    bench_rows("undoable floor / plain floor: every field", "BM_FloorUndoableWriteEveryField",
               "BM_FloorWriteEveryField"),
    bench_rows("undoable floor / plain floor: scenario change", "BM_FloorUndoableChangeScenario",
               "BM_FloorChangeScenario/start:1"),
    bench_rows("save with no change, first after the load: 100 MiB save / demo save",
               "BM_WriteSaveNoChangeFirstAfterLoad/MiB:100",
               "BM_WriteSaveNoChangeFirstAfterLoad/MiB:0", "≤ 2"),
    [line("  the same, whole process (`syscall_driver save-none`)", "peak memory",
          values(proc, "save-none-long", "rss"), values(proc, "save-none", "rss"), kib)],
    bench_rows("File1 on a folder of 100 000 entries / one readdir pass", "BM_File1List",
               "BM_FloorList", "≤ 2"),
], [])

regions["cli"] = [HEAD] + sum([
    proc_rows("`vormel-save diff` of two 100 MiB saves / `cmp -l`", "diff", "cmp", "≤ 1.5"),
    [alone("`vormel-save diff`'s peak memory", "peak memory", values(proc, "diff", "rss"), kib,
           "< 8 MiB", 8192)],
    proc_rows("`vormel-save dump` of 1 000 saves: one process per file / one call",
              "dump-per-file", "dump-one", "≥ 3", None),
    proc_rows("  `xxd` per file / one call", "xxd", "dump-one", "", None),
], [])

regions["set"] = [HEAD] + sum([
    bench_rows("`set` over 1 000 saves / their undoable floor", "BM_Set/others:0",
               "BM_FloorUndoable"),
    bench_rows("  `set` among 20 000 backups of other saves / among none",
               "BM_Set/others:20000", "BM_Set/others:0", "≤ 1.2"),
    bench_rows("  the editor's saves of the same / the undoable floor", "BM_EditorSaves",
               "BM_FloorUndoable"),
    bench_rows("  `set` / the editor's saves", "BM_Set/others:0", "BM_EditorSaves"),
    bench_rows("  undoable floor / plain floor", "BM_FloorUndoable", "BM_Floor"),
], [])

startup = [HEAD]
for platform in ("offscreen", "xvfb"):
    if f"startup-{platform}-editor" in proc:
        startup += proc_rows(f"start-up, {platform}: the editor / a bare Qt window",
                             f"startup-{platform}-editor", f"startup-{platform}-floor", "≤ 1.1",
                             "≤ 1.1")
if "startup-xvfb-editor" not in proc:
    startup += ["", "(No X server: Xvfb is not installed.)"]
regions["startup"] = startup

sc = res["syscalls"]
table = ["| Operation | open | read | write | fsync | close | lseek | stat | bytes written "
         "| calls | getdents64 | bytes read | second o/r/w/c/stat | other files o/r/w/fsync |",
         "|---|" + "---:|" * 11 + "---|---|"]
for row in sc["rows"]:
    table.append("| " + " | ".join(row) + " |")
table += ["", "| Target | Result |", "|---|---|"]
for result, text in sc["checks"]:
    table.append(f"| {text} | {'met' if result == 'PASS' else '**MISSED**'} |")
regions["syscalls"] = table

cases = ["| Benchmark | Wall time: median (lowest–highest) | CPU time: median (lowest–highest) "
         "| Repetitions |", "|---|---:|---:|---:|"]
for name, v in sorted(bench.items()):
    cases.append(f"| `{name}` | {cell(v['wall'], fmt)} | {cell(v['cpu'], fmt)} | {len(v['wall'])} |")
regions["cases"] = cases

if doc_path == "-":
    for name, lines in regions.items():
        print(f"== {name}", *lines, "", sep="\n")
    sys.exit(0)

page = open(doc_path, encoding="utf-8").read()
pattern = re.compile(r"(<!-- BEGIN generated: (\S+) -->\n).*?(<!-- END generated -->)", re.S)
found = set()


def fill(m):
    name = m.group(2)
    if name not in regions:
        sys.exit(f"{doc_path}: no table is named '{name}'")
    found.add(name)
    return m.group(1) + "\n".join(regions[name]) + "\n" + m.group(3)


page = pattern.sub(fill, page)
if found != set(regions):
    sys.exit(f"{doc_path}: no BEGIN/END generated markers for: "
             + ", ".join(sorted(set(regions) - found)))
open(doc_path, "w", encoding="utf-8").write(page)
print(f"wrote the tables of {doc_path}: " + ", ".join(sorted(found)))
EOF
}

if [ -n "$from" ]; then
    write_page "$from" "$doc"
    exit
fi

if [ -n "$cores" ] && [ -z "${PERF_DOCS_PINNED:-}" ]; then
    PERF_DOCS_PINNED="$invoked" exec taskset -c "$cores" "$0" "${args[@]}"
fi
invoked=${PERF_DOCS_PINNED:-$invoked}

missing=()
command -v cmp >/dev/null || missing+=(diffutils)
command -v xxd >/dev/null || missing+=(xxd)
command -v python3 >/dev/null || missing+=(python3)
command -v strace >/dev/null || missing+=(strace)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    scripts/apt-install.sh "${missing[@]}"
fi

start=$(date -u '+%Y-%m-%d %H:%M')
# The tree measured: the commit, and whether anything outside docs/ differs from it.
commit=$(git rev-parse --short HEAD)
[ -z "$(git status --porcelain -- . ':!docs')" ] || commit+=" with changes"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

build=build/bench
cmake --preset bench >/dev/null
if ! cmake --build --preset bench -j 6 >"$build/perf-docs-build.log" 2>&1; then
    cat "$build/perf-docs-build.log" >&2
    exit 1
fi
bin=$build/bench
save_cli=$build/src/cli/vormel-save

# Work files on the disk of the build tree, as the benchmarks' own folders.
work=$(pwd)/$build/perf-docs
rm -rf "$work"
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
trap 'rm -rf "$work"' EXIT

gbench() {
    echo "== $(basename "$1"): $2 repetitions of each case, interleaved at random"
    "$1" --benchmark_repetitions="$2" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$3" --benchmark_format=json \
        --benchmark_out="$4" --benchmark_out_format=json >/dev/null 2>"$work/gbench.err" || {
        cat "$work/gbench.err" >&2
        exit 1
    }
}
gbench "$bin/bench_save" "$repetitions" 0.2 "$work/save.json"
gbench "$bin/bench_chooser" "$repetitions" 0.3 "$work/chooser.json"
# Each iteration of bench_set writes 1 000 saves: one iteration a repetition.
gbench "$bin/bench_set" "$set_repetitions" 0.01 "$work/set.json"

# The two 100 MiB saves of diff: the demo save followed by zero bytes, the
# second with a changed name, a changed item count and a byte changed in the
# middle and at the end of the tail.
"$build/tools/vormel-demo" "$work/demo" >/dev/null
big_a=$work/big-a.fts
big_b=$work/big-b.fts
cp "$work/demo/Save01.fts" "$big_a"
truncate -s $((100 * 1024 * 1024)) "$big_a"
cp "$big_a" "$big_b"
poke() { printf '%b' "$2" | dd of="$big_b" bs=1 seek="$1" conv=notrunc status=none; }
poke 9255 'XY'                      # platoon 0's name
poke 26819 '\x07'                   # the first item count
poke $((50 * 1024 * 1024)) '\x01'   # the middle of the tail
poke $((100 * 1024 * 1024 - 1)) '\x02'
mkdir "$work/long"
cp "$big_a" "$work/long/Save01.fts"

# 1 000 saves for dump: the demo save under 1 000 names.
mkdir "$work/many"
for ((i = 0; i < 1000; i++)); do
    printf -v name 'Save%04d.fts' "$i"
    cp "$work/demo/Save01.fts" "$work/many/$name"
done

# The start-up programs' demo save, written once, and their runtime folder.
startup=$bin/startup
mkdir "$work/startup-demo"
"$startup/vormel-startup-bench" --write-demo "$work/startup-demo" >/dev/null
mkdir -m 700 "$work/runtime"

echo "== processes: command-line rows ($runs runs), start-up ($startup_runs runs)"
python3 - "$work" "$runs" "$startup_runs" "$save_cli" "$bin" "$startup" <<'EOF'
import json, os, shutil, subprocess, sys, time

work, runs, startup_runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cli, bin_dir, startup = sys.argv[4], sys.argv[5], sys.argv[6]
results = {}


def once(cmd, env, ok):
    """One run: wall time and CPU time (user + system, ms), peak memory (KiB).
    The command runs under GNU time, whose figure of the peak memory is the
    command's own (a child of this process would count this process's memory
    before its exec); the output goes into a pipe, as GNU cmp does no work
    when it writes to /dev/null."""
    if isinstance(cmd, str):
        cmd = ["sh", "-c", cmd]
    rss = f"{work}/rss.txt"
    t0 = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss] + cmd,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    while p.stdout.read(1 << 16):
        pass
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode not in ok:
        sys.exit(f"{cmd}: exit status {p.returncode}")
    # The last line: GNU time may write "Command exited with non-zero status" first.
    return wall * 1e3, (ru.ru_utime + ru.ru_stime) * 1e3, int(open(rss).read().split()[-1])


def row(commands, n, env=None, ok=(0,), prefix=""):
    """The commands of one row in turn, ABBA, after one warm-up run each."""
    names = list(commands)
    for name in names:
        once(commands[name], env, ok)
    for i in range(n):
        for name in (names if i % 2 == 0 else names[::-1]):
            w, c, m = once(commands[name], env, ok)
            r = results.setdefault(prefix + name, {"wall": [], "cpu": [], "rss": []})
            r["wall"].append(w)
            r["cpu"].append(c)
            r["rss"].append(m)


a, b = f"{work}/big-a.fts", f"{work}/big-b.fts"
row({"diff": [cli, "diff", a, b], "cmp": ["cmp", "-l", a, b]}, runs, ok=(0, 1))
many = f"{work}/many/*.fts"
row({"dump-one": f"{cli} dump {many}",
     "dump-per-file": f'for f in {many}; do {cli} dump "$f"; done',
     "xxd": f'for f in {many}; do xxd "$f"; done'}, runs)
row({"save-none-long": [f"{bin_dir}/syscall_driver", "save-none", f"{work}/long"],
     "save-none": [f"{bin_dir}/syscall_driver", "save-none", f"{work}/demo"]}, runs)

programs = {"editor": [f"{startup}/vormel-startup-bench", f"{work}/startup-demo"],
            "floor": [f"{startup}/vormel-startup-floor"]}
env = dict(os.environ, XDG_RUNTIME_DIR=f"{work}/runtime")
row(programs, startup_runs, dict(env, QT_QPA_PLATFORM="offscreen"), prefix="startup-offscreen-")
if shutil.which("Xvfb"):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[w], stderr=subprocess.DEVNULL)
    os.close(w)
    display = os.read(r, 64).decode().strip()
    try:
        row(programs, startup_runs, dict(env, QT_QPA_PLATFORM="xcb", DISPLAY=f":{display}"),
            prefix="startup-xvfb-")
    finally:
        xvfb.terminate()
        xvfb.wait()
json.dump(results, open(f"{work}/proc.json", "w"))
EOF

echo "== system calls (scripts/syscalls.sh)"
syscalls_status=0
scripts/syscalls.sh >"$work/syscalls.txt" 2>&1 || syscalls_status=$?

end=$(date -u '+%H:%M')
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
results=$build/perf-docs-results.json
PD_COMMAND=$invoked PD_COMMIT=$commit PD_START=$start PD_END=$end PD_LOAD_START=$load_start PD_LOAD_END=$load_end \
    PD_NOTE=$note PD_COUNTS="$repetitions $set_repetitions $runs $startup_runs" \
    python3 - "$work" "$results" "$syscalls_status" <<'EOF'
import json, os, platform, re, subprocess, sys

work, out, status = sys.argv[1], sys.argv[2], int(sys.argv[3])
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
bench = {}
for name in ("save", "chooser", "set"):
    for r in json.load(open(f"{work}/{name}.json"))["benchmarks"]:
        if r.get("run_type") != "iteration":
            continue
        v = bench.setdefault(r["run_name"].removesuffix("/real_time"), {"wall": [], "cpu": []})
        v["wall"].append(r["real_time"] * scale[r["time_unit"]])
        v["cpu"].append(r["cpu_time"] * scale[r["time_unit"]])

# scripts/syscalls.sh: a row per operation (its name, 11 counts, two groups
# of counts joined by "/"), then a PASS or FAIL line per target.
rows, checks = [], []
for text in open(f"{work}/syscalls.txt", encoding="utf-8"):
    words = text.split()
    if re.fullmatch(r"[a-z-]+( \d+){11} [\d/-]+ [\d/]+", " ".join(words)):
        rows.append(words[:1] + [f"{int(w):,}".replace(",", " ") for w in words[1:12]]
                    + words[12:])
    elif words and words[0] in ("PASS", "FAIL"):
        checks.append([words[0], " ".join(words[1:])])
if not rows or not checks:
    sys.exit("scripts/syscalls.sh failed (status %d):\n%s" % (status, open(f"{work}/syscalls.txt").read()))


def sh(cmd):
    return subprocess.run(cmd, shell=True, capture_output=True, text=True).stdout.strip()


def ranges(numbers):
    """0,1,2,5 as "0-2,5"."""
    spans = []
    for n in numbers:
        if spans and spans[-1][1] == n - 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    return ",".join(f"{a}-{b}" if a != b else f"{a}" for a, b in spans)


cpus = sorted(os.sched_getaffinity(0))
run = {
    "command": os.environ["PD_COMMAND"],
    "start": os.environ["PD_START"], "end": os.environ["PD_END"],
    "commit": os.environ["PD_COMMIT"],
    "nproc": os.cpu_count(),
    "cpu": sh("lscpu | sed -n 's/^Model name: *//p' | head -n 1"),
    "memory": f"{os.sysconf('SC_PAGE_SIZE') * os.sysconf('SC_PHYS_PAGES') / 2**30:.0f} GiB",
    "system": sh('. /etc/os-release && echo "$PRETTY_NAME"'),
    "kernel": f"{platform.system()} {platform.release()}",
    "qt": sh("dpkg-query -W -f '${Version}' libqt6core6 2>/dev/null | cut -d+ -f1") or "?",
    "fs": sh("findmnt -n -o FSTYPE -T .") or "?",
    "cores": ranges(cpus) if len(cpus) < os.cpu_count() else "all",
    "load_start": os.environ["PD_LOAD_START"], "load_end": os.environ["PD_LOAD_END"],
    "note": os.environ["PD_NOTE"],
}
run.update(zip(("repetitions", "set_repetitions", "runs", "startup_runs"),
               map(int, os.environ["PD_COUNTS"].split())))
json.dump({"run": run, "bench": bench, "proc": json.load(open(f"{work}/proc.json")),
           "syscalls": {"rows": rows, "checks": checks}}, open(out, "w"), indent=1)
EOF

echo "results: $results"
if ((write)); then
    write_page "$results" "$doc"
else
    write_page "$results" -
fi
