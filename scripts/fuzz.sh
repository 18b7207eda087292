#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   SECONDS  fuzzing time per target (default 60)
#   TARGET   fuzz_parse_save fuzz_name_roundtrip fuzz_numeric fuzz_snapshot
#            fuzz_record (default: all five, one after the other)
#
# The corpus of each target grows in build/fuzz/corpus/TARGET and is kept
# between runs; a crashing input is saved as build/fuzz/artifacts/TARGET-crash-*
# and the script exits with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_parse_save fuzz_name_roundtrip fuzz_numeric fuzz_snapshot fuzz_record)
fi

build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Seed inputs, made afresh for every run (runs may go side by side): the demo
# save and snapshots of our own generator, all-FF images, a few names and
# numbers.
seeds=$(mktemp -d "$PWD/$build/seeds.XXXXXX")
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$seeds"/{fuzz_parse_save,fuzz_name_roundtrip,fuzz_numeric,fuzz_snapshot,fuzz_record}
"$build/tools/vormel-demo" --snapshots "$seeds/demo" >/dev/null
cp "$seeds/demo/Save01.fts" "$seeds/fuzz_parse_save/demo-save"
head -c 26829 /dev/zero | tr '\0' '\377' >"$seeds/fuzz_parse_save/all-ff"
cp "$seeds/demo/C01.BaK" "$seeds/fuzz_snapshot/demo-c01"
cp "$seeds/demo/C42.BaK" "$seeds/fuzz_snapshot/demo-c42"
head -c 9214 "$seeds/demo/C01.BaK" >"$seeds/fuzz_snapshot/short"
# The names of platoon records 0 and 60 (= fleet record 0) of the demo save.
dd if="$seeds/demo/Save01.fts" of="$seeds/fuzz_name_roundtrip/platoon-0" bs=1 skip=9255 count=18 status=none
dd if="$seeds/demo/Save01.fts" of="$seeds/fuzz_name_roundtrip/fleet-0" bs=1 skip=12375 count=18 status=none
printf 'あいうえおかきくけこ' >"$seeds/fuzz_name_roundtrip/kana"
printf 'Aｱｲｳ小隊Fleet' >"$seeds/fuzz_name_roundtrip/mixed"
n=0
for text in '0' '-32768' '32767' ' +12.5 ' '-0.5' '３２．５' '　－７　' '1,000' '99999999999'; do
    printf '%s' "$text" >"$seeds/fuzz_numeric/seed-$n"
    n=$((n + 1))
done

# Rollback records as the editor writes them: two stretches of the demo save,
# and none (where python3 is there to write them).
command -v python3 >/dev/null && python3 - "$seeds/demo/Save01.fts" "$seeds/fuzz_record" <<'PY'
import struct, sys, zlib
save = open(sys.argv[1], 'rb').read()
def record(spans):
    path = b'/home/player/.wine/drive_c/VORMEL/Save01.fts'
    out = b'VORMEL-ROLLBACK3' + struct.pack('<QQQ', 2049, 131077, len(path)) + path
    out += struct.pack('<QQ', len(save), len(spans))
    for offset, new in spans:
        out += struct.pack('<QQ', offset, len(new)) + save[offset:offset + len(new)] + new
    return out + struct.pack('<I', zlib.crc32(out))
open(sys.argv[2] + '/two-stretches', 'wb').write(record([(0, b'\x01\x00'), (26827, b'\xfb\xff')]))
open(sys.argv[2] + '/no-stretch', 'wb').write(record([]))
PY

declare -A max_len=([fuzz_parse_save]=30000 [fuzz_name_roundtrip]=256 [fuzz_numeric]=256
                    [fuzz_snapshot]=10000 [fuzz_record]=4096)
declare -A dict=([fuzz_name_roundtrip]=fuzz/name.dict [fuzz_numeric]=fuzz/numeric.dict)

mkdir -p "$build/artifacts" "$build/logs"
status=0
for target in "${targets[@]}"; do
    if [ -z "${max_len[$target]:-}" ]; then
        echo "unknown fuzz target: $target" >&2
        exit 2
    fi
    corpus=$build/corpus/$target
    log=$build/logs/$target.log
    mkdir -p "$corpus"
    args=(-max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10
          -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-")
    if [ -n "${dict[$target]:-}" ]; then
        args+=(-dict="${dict[$target]}")
    fi
    echo "== $target: ${seconds} s (log: $log)"
    if "$build/fuzz/$target" "${args[@]}" "$corpus" "$seeds/$target" >"$log" 2>&1; then
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
        echo "   corpus: $(find "$corpus" -type f | wc -l) inputs"
    else
        status=1
        echo "!! $target failed; the end of its log:" >&2
        tail -n 40 "$log" >&2
    fi
done
exit $status
