#!/usr/bin/env bash
# scripts/log-cause.sh shows the line that names a failed step's cause: a
# table of logs, each with the line that must be shown and one that must not.
# Usage: check-log-cause.sh LOG_CAUSE_SH
set -euo pipefail
log_cause=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# check NAME FIRST SHOWN NOT_SHOWN: the log is on stdin.
check() {
    local name=$1 first=$2 shown=$3 hidden=$4
    cat >"$tmp/$name.log"
    "$log_cause" "$tmp/$name.log" "$first" >"$tmp/$name.out"
    if ! grep -qF -- "$shown" "$tmp/$name.out" || { [ -n "$hidden" ] && grep -qF -- "$hidden" "$tmp/$name.out"; }; then
        echo "$name: expected '$shown' and not '$hidden' in:"
        cat "$tmp/$name.out"
        failed=1
    fi
}

# A compiler's error below ninja's FAILED and an include chain; a file named
# SaveError.cpp and -Werror are no errors.
{
    echo "[1/9] Building CXX object src/save/SaveError.cpp.o"
    for i in 2 3 4 5 6 7 8 9; do echo "[$i/9] Building CXX object src/save/File$i.cpp.o"; done
    echo "FAILED: src/app/main.cpp.o"
    echo "/usr/bin/c++ -Wall -Werror -c main.cpp"
    for i in 1 2 3 4 5 6 7 8 9 10; do echo "                 from /usr/include/qt6/h$i.h:9,"; done
    echo "main.cpp:79:45: error: expected primary-expression before '(' token"
} | check compiler 1 "main.cpp:79:45: error: expected" "SaveError.cpp"

# ctest: a passing test whose name holds "Error", then the failing one.
{
    echo "      Start  3: save_ErrorTest"
    echo " 1/25 Test  #3: save_ErrorTest ..........   Passed    0.12 sec"
    echo "      Start  4: Error"
    echo " 2/25 Test  #4: Error ...................   Passed    0.12 sec"
    for i in $(seq 1 12); do echo " $((i + 2))/25 Test #$((i + 4)): test$i ....   Passed    0.1 sec"; done
    echo "15/25 Test #25: packaging_deb ...***Failed    0.5 sec"
    echo "CPack Error: CPackDeb: file utility is not available."
} | check ctest 1 "CPackDeb: file utility is not available" "save_ErrorTest"

# A failed GoogleTest case: its message above its FAILED line.
{
    for i in $(seq 1 20); do echo "[       OK ] Suite.Case$i (0 ms)"; done
    echo "tests/files/BackupTest.cpp:276: Failure"
    echo "Expected equality of these values:"
    echo "[  FAILED  ] BackupTest.ABackupKeepsTheSavesPrivacy (1 ms)"
} | check gtest 1 "BackupTest.cpp:276: Failure" "Case10 "

# An error of an earlier step, before FIRST, is not this step's cause.
{
    echo "CMake Error at old/CMakeLists.txt:1"
    for i in $(seq 1 30); do echo "line $i"; done
    echo "cp: cannot stat 'x': No such file or directory"
} | check first 10 "No such file or directory" "CMake Error at old"

# Where no line names a cause: the end of the log.
seq 1 100 | sed 's/^/output /' | check none 1 "output 100" "output 80"

exit $failed
