#!/usr/bin/env bash
# Counts the system calls that the save operations make on the save file: a
# load, a save with no change, a save of one renamed platoon (the first save
# after the load, which also backs the file up, and a later one), and a
# scenario change with a start position. Each runs once in a fresh copy of
# the demo save, in bench/syscall_driver under strace; only the calls of the
# operation itself count (the driver marks them), not those of starting up.
#
# Usage: scripts/syscalls.sh
# Prints a table and checks the targets: a load is at most one open, one read
# and one close of the save; a save with no change writes nothing; a save of
# one changed name writes one run. Exits with status 1 when a target is missed.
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
traced+=,fsync,fdatasync,close,stat,lstat,fstat,newfstatat,statx

# Counts one strace log: per file (the save, the snapshot, any other) and per
# group of calls, only between the driver's markers.
count() {
    awk -v save="$1" -v snap="$2" '
        function named(line, path) {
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
            file = named(line, save) ? "save" : named(line, snap) ? "snap" : "other"
            n[file, group]++
            if (file == "save" && group == "write" && match(line, /= [0-9]+$/)) {
                bytes += substr(line, RSTART + 2)
            }
        }
        END {
            printf "%4d %4d %5d %5d %5d %5d %4d %7d", n["save","open"], n["save","read"],
                n["save","write"], n["save","fsync"], n["save","close"], n["save","lseek"],
                n["save","stat"], bytes
            printf "   %d/%d/%d/%d", n["snap","open"], n["snap","read"], n["snap","write"],
                n["snap","close"]
            printf "   %d/%d/%d/%d\n", n["other","open"], n["other","read"], n["other","write"],
                n["other","fsync"]
        }' "$3"
}

printf '%-16s %4s %4s %5s %5s %5s %5s %4s %7s   %s   %s\n' operation open read write fsync \
    close lseek stat bytes 'C01.BaK o/r/w/c' 'other files o/r/w/fsync'
declare -A result
for op in load save-none save-name save-name-again scenario; do
    dir=$work/$op
    cp -r "$work/demo" "$dir"
    strace -f -y -s 16 -e trace="$traced" -o "$dir.strace" \
        build/bench/bench/syscall_driver "$op" "$dir" 2>/dev/null
    result[$op]=$(count "$dir/Save01.fts" "$dir/C01.BaK" "$dir.strace")
    printf '%-16s %s\n' "$op" "${result[$op]}"
done
echo "(counts on the save file; strace logs in $work/*.strace)"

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
read -r lo lr lw lf lc _ <<<"${result[load]}"
read -r _ _ nw nf _ <<<"${result[save-none]}"
read -r _ _ ow _ <<<"${result[save-name]}"
read -r _ _ aw _ <<<"${result[save-name-again]}"
check "load: at most one open, one read and one close (${lo}/${lr}/${lc})" \
    "[ $lo -le 1 ] && [ $lr -le 1 ] && [ $lc -le 1 ] && [ $lw -eq 0 ] && [ $lf -eq 0 ]"
check "save with no change writes nothing (${nw} writes, ${nf} fsync)" "[ $nw -eq 0 ] && [ $nf -eq 0 ]"
check "save of one changed name writes one run (${ow} writes; ${aw} on a later save)" \
    "[ $ow -eq 1 ] && [ $aw -eq 1 ]"
exit $status
