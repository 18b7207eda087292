#!/usr/bin/env bash
# Counts the system calls that the save operations make on the save file: a
# load, a save with no change (on the demo save and on a save of 100 MiB), a
# save of one renamed platoon (the first save after the load, which also
# backs the file up, and a later one), a save of every field, and a scenario
# change with a start position. Each runs once in a fresh copy of the demo
# save, in bench/syscall_driver under strace; only the calls of the operation
# itself count (the driver marks them), not those of starting up. Each
# operation's floor (floor-*, the same job in C with only the calls it needs)
# runs beside it. Then the file chooser opening a folder of 100 000 entries
# (calls on the folder and on its entries) and its floor, and vormel-save:
# diff of two 100 MiB saves and dump over 1 000 saves in one call (every call
# of the process on those files).
#
# Usage: scripts/syscalls.sh
# Prints a table and checks the targets: a load is at most one open, one read
# and one close of the save, and at most four calls on it in all (open,
# fstat, read, close); a save with no change writes nothing, and on a long
# save reads no more than the layout; a save of one changed name writes one
# run. Exits with status 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v strace >/dev/null || scripts/apt-install.sh strace

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

work=$(pwd)/build/bench/syscalls
rm -rf "$work"
mkdir -p "$work"
build/bench/tools/vormel-demo --snapshots "$work/demo" >/dev/null

traced=open,openat,read,pread64,readv,preadv,write,pwrite64,writev,pwritev,lseek
traced+=,fsync,fdatasync,close,stat,lstat,fstat,newfstatat,statx,access,faccessat,faccessat2
traced+=,getdents64

# Counts one strace log: per file (the save, the snapshot, any other) and per
# group of calls, only between the driver's markers, or all of them when a
# fourth argument is given. A path that ends in "/" stands for every file in
# that folder.
count() {
    awk -v save="$1" -v snap="$2" -v on="${4:+1}" '
        function named(line, path) {
            if (path ~ /\/$/) {
                return index(line, "<" path) > 0 || index(line, "\"" path) > 0
            }
            return index(line, "<" path ">") > 0 || index(line, "\"" path "\"") > 0
        }
        /"<<measure>>/ { on = 1; next }
        /"<<\/measure>>/ { on = 0 }
        !on { next }
        {
            line = $0
            sub(/^(\[pid +[0-9]+\] )?[0-9]* *?/, "", line)
            call = line
            sub(/\(.*/, "", call)
            group = call
            if (call ~ /^open/) group = "open"
            else if (call ~ /^p?readv?$/ || call == "pread64") group = "read"
            else if (call ~ /^p?writev?$/ || call == "pwrite64") group = "write"
            else if (call ~ /^f(data)?sync$/) group = "fsync"
            else if (call ~ /stat/) group = "stat"
            else if (call ~ /access/) group = "access"
            file = named(line, save) ? "save" : named(line, snap) ? "snap" : "other"
            n[file, group]++
            total[file]++
            if (file == "save" && match(line, /= [0-9]+$/)) {
                if (group == "write") bytes += substr(line, RSTART + 2)
                if (group == "read") read_bytes += substr(line, RSTART + 2)
            }
        }
        END {
            printf "%4d %4d %5d %5d %5d %5d %4d %7d %5d %6d %9d", n["save","open"],
                n["save","read"], n["save","write"], n["save","fsync"], n["save","close"],
                n["save","lseek"], n["save","stat"], bytes, total["save"], n["save","getdents64"],
                read_bytes
            printf "   %d/%d/%d/%d/%d", n["snap","open"], n["snap","read"], n["snap","write"],
                n["snap","close"], n["snap","stat"]
            printf "   %d/%d/%d/%d\n", n["other","open"], n["other","read"], n["other","write"],
                n["other","fsync"]
        }' "$3"
}

# The long saves: the demo save followed by zero bytes up to 100 MiB, the
# second with a name and a byte of the tail changed.
long=$((100 * 1024 * 1024))
mkdir "$work/long"
cp "$work/demo/Save01.fts" "$work/long/Save01.fts"
truncate -s "$long" "$work/long/Save01.fts"
cp "$work/long/Save01.fts" "$work/long/Save02.fts"
printf 'XY' | dd of="$work/long/Save02.fts" bs=1 seek=9255 conv=notrunc status=none
printf '\x01' | dd of="$work/long/Save02.fts" bs=1 seek=$((long / 2)) conv=notrunc status=none
# The folder of 100 000 entries: 1 000 subfolders, 1 000 saves, 98 000 other
# files, all empty.
large=$work/large
mkdir "$large"
(cd "$large" && seq -f 'Folder%05g' 0 999 | xargs mkdir &&
    seq -f 'Save%05g.fts' 0 999 | xargs touch && seq -f 'data%05g.bin' 0 97999 | xargs touch)
# 1 000 saves for dump.
mkdir "$work/many"
for ((i = 0; i < 1000; i++)); do
    cp "$work/demo/Save01.fts" "$(printf '%s/Save%04d.fts' "$work/many" "$i")"
done

printf '%-20s %4s %4s %5s %5s %5s %5s %4s %7s %5s %6s %9s   %s   %s\n' operation open read \
    write fsync close lseek stat bytes calls getdnt 'read bytes' 'second o/r/w/c/stat' \
    'other files o/r/w/fsync'
declare -A result
for op in load floor-load save-none floor-save-none save-none-long floor-save-none-long \
    save-name save-name-again save-all floor-save-all scenario floor-scenario; do
    dir=$work/$op
    if [[ $op == *-long ]]; then
        mkdir "$dir"
        cp "$work/long/Save01.fts" "$dir/"
    else
        cp -r "$work/demo" "$dir"
    fi
    strace -f -y -s 16 -e trace="$traced" -o "$dir.strace" \
        build/bench/bench/syscall_driver "${op%-long}" "$dir" 2>/dev/null
    result[$op]=$(count "$dir/Save01.fts" "$dir/C01.BaK" "$dir.strace")
    printf '%-20s %s\n' "$op" "${result[$op]}"
done
# The chooser: calls on the folder itself, then (second) on its entries.
strace -f -y -s 32 -e trace="$traced" -o "$work/list.strace" \
    build/bench/bench/chooser_driver list "$large" 2>/dev/null
result[list]=$(count "$large" "$large/" "$work/list.strace")
printf '%-20s %s\n' list "${result[list]}"
strace -f -y -s 32 -e trace="$traced" -o "$work/floor-list.strace" \
    build/bench/bench/chooser_driver floor-list "$large" 2>/dev/null
printf '%-20s %s\n' floor-list "$(count "$large" "$large/" "$work/floor-list.strace")"
# vormel-save, every call of the process: diff (first and second file), and
# dump over the 1 000 saves (their totals).
strace -f -y -s 32 -e trace="$traced" -o "$work/diff.strace" \
    build/bench/src/cli/vormel-save diff "$work/long/Save01.fts" "$work/long/Save02.fts" \
    >/dev/null || true
result[cli-diff]=$(count "$work/long/Save01.fts" "$work/long/Save02.fts" "$work/diff.strace" all)
printf '%-20s %s\n' cli-diff "${result[cli-diff]}"
strace -f -y -s 32 -e trace="$traced" -o "$work/dump.strace" \
    build/bench/src/cli/vormel-save dump "$work"/many/*.fts >/dev/null
result[cli-dump]=$(count "$work/many/" "-" "$work/dump.strace" all)
printf '%-20s %s\n' cli-dump "${result[cli-dump]}"
echo "(counts on the save file; floor-*: the same job by bench/floor in C; list: the folder,"
echo " then its entries; cli-dump: the totals over the 1 000 saves; strace logs in"
echo " $work/*.strace)"

# The targets, read from the table's columns.
status=0
check() {
    if eval "$2"; then
        echo "PASS  $1"
    else
        echo "FAIL  $1"
        status=1
    fi
}
read -r lo lr lw lf lc _ _ _ lcalls _ <<<"${result[load]}"
read -r _ _ nw nf _ <<<"${result[save-none]}"
read -r _ _ gw _ _ _ _ _ _ _ gread _ <<<"${result[save-none-long]}"
read -r _ _ ow _ <<<"${result[save-name]}"
read -r _ _ aw _ <<<"${result[save-name-again]}"
check "load: at most one open, one read and one close (${lo}/${lr}/${lc})" \
    "[ $lo -le 1 ] && [ $lr -le 1 ] && [ $lc -le 1 ] && [ $lw -eq 0 ] && [ $lf -eq 0 ]"
check "load: at most four calls on the save (${lcalls})" "[ $lcalls -le 4 ]"
check "save with no change writes nothing (${nw} writes, ${nf} fsync)" "[ $nw -eq 0 ] && [ $nf -eq 0 ]"
check "save with no change on a 100 MiB save reads the layout only (${gw} writes, ${gread} bytes)" \
    "[ $gw -eq 0 ] && [ $gread -le 26829 ]"
check "save of one changed name writes one run (${ow} writes; ${aw} on a later save)" \
    "[ $ow -eq 1 ] && [ $aw -eq 1 ]"
exit $status
