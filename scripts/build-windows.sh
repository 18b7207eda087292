#!/usr/bin/env bash
# Cross-builds the editor for 64-bit Windows on Debian 12, runs its tests under
# Wine and writes the portable zip build/windows/vormel-editor-<version>-win64.zip.
#
#  1. installs the Debian packages it needs (MinGW-w64, Wine, Xvfb, ...:
#     scripts/install-deps.sh windows);
#  2. builds Qt (Core, Gui, Widgets, Test and the Windows plugins) from Debian's
#     qt6-base source package of the host's Qt version, once, into the cache
#     (fetched with apt-get through apt files of its own there: no root needed);
#  3. builds GoogleTest from Debian's googletest sources, once, into the cache;
#  4. configures, builds and tests the "windows" preset under Wine and Xvfb;
#  5. packs the zip with CPack.
#
# Usage: scripts/build-windows.sh [--no-tests]
# Environment: VORMEL_CACHE (default ~/.cache/vormel-editor), VORMEL_JOBS
# (default: the number of processors).
# Every long step writes its output into build/windows-logs/; the script prints
# one line per step and, when a step fails, the log's lines that name the cause
# and its path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

run_tests=1
case "${1:-}" in
    "") ;;
    --no-tests) run_tests=0 ;;
    *) echo "usage: $0 [--no-tests]" >&2; exit 2 ;;
esac

cache=${VORMEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vormel-editor}
jobs=${VORMEL_JOBS:-$(nproc)}
logs=$root/build/windows-logs
mkdir -p "$cache" "$logs"
step() { echo "== $*"; }

# Runs a command with its output in a log; on failure, shows the lines of the
# log that name the cause and names the log.
logged() {
    local log=$1 first=1
    shift
    [ -f "$log" ] && first=$(($(wc -l <"$log") + 1))
    if ! "$@" >>"$log" 2>&1; then
        echo "!! failed: $*" >&2
        "$root/scripts/log-cause.sh" "$log" "$first" >&2
        echo "The whole output is in $log" >&2
        exit 1
    fi
}

# --- 1. Debian packages ------------------------------------------------------
scripts/install-deps.sh windows

toolchain=$root/cmake/mingw-w64-x86_64.cmake
compiler_version=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)

# A short key for a build: its options, the toolchain file (without its
# comments) and the compiler.
options_key() {
    { printf '%s\n' "$@"; grep -v '^[[:space:]]*#' "$toolchain"; echo "$compiler_version"; } |
        sha256sum | cut -c 1-10
}

# --- 2. Qt from Debian's qt6-base source --------------------------------------
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    # No OpenGL at all: FEATURE_opengl alone leaves dynamic OpenGL on, and
    # the Windows plugin does not compile then.
    -DINPUT_opengl=no -DFEATURE_opengl=OFF
    # qwindows.dll does not link with DirectWrite 3; the source has no wintab.
    -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF
    # The libraries bundled in the source, not the host's.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_libjpeg=OFF
    -DFEATURE_system_md4c=OFF -DFEATURE_system_doubleconversion=OFF
    # What the editor does not use (the source has no sqlite either): whole
    # modules, Direct2D's platform plugin, the image format plugins (its icons
    # are built from pixels in the program) and the document formats of
    # QTextDocument. Each one left out is build time saved on a 2-core machine.
    -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_direct2d=OFF
    -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=OFF -DFEATURE_pdf=OFF
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF
)
qt_prefix=$cache/qt-$qt_version-mingw64-$(options_key "${qt_options[@]}")

# apt's own files for the Qt source, in the cache: deb-src entries for the
# Debian suites of the machine's apt sources, and their package lists. Fetching
# through them needs no root and leaves the machine's apt sources as they are.
apt_dir=$cache/apt
qt_apt=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1)

write_source_entries() {
    local lists=() f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && lists+=("$f")
    done
    local codename entries
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    # deb822 stanzas and one-line entries alike; only the suites of this
    # release (bookworm, bookworm-updates, bookworm-security, ...).
    entries=$(awk -v rel="$codename" '
        function debian(s) { return s == rel || index(s, rel "-") == 1 }
        FNR == 1 { flush() }
        /^[[:space:]]*deb[[:space:]]/ {
            opts = ""; i = 2
            if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
            if (debian($(i + 1))) { line = "deb-src " opts; for (; i <= NF; i++) line = line $i " "; print line }
            next
        }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ { types = $0 }
        /^URIs:/ { $1 = ""; uris = $0 }
        /^Suites:/ { $1 = ""; suites = $0 }
        /^Components:/ { $1 = ""; comps = $0 }
        /^Signed-By:/ { signed = $2 }
        END { flush() }
        function flush(   u, s, nu, ns, k, l, opt) {
            if (types ~ /[[:space:]]deb([[:space:]]|$)/ && uris != "" && suites != "") {
                nu = split(uris, u); ns = split(suites, s)
                opt = signed != "" ? "[signed-by=" signed "] " : ""
                for (k = 1; k <= nu; k++) for (l = 1; l <= ns; l++)
                    if (debian(s[l])) print "deb-src " opt u[k] " " s[l] comps
            }
            types = uris = suites = comps = signed = ""
        }' "${lists[@]}" | sort -u)
    if [ -z "$entries" ]; then
        echo "!! the apt sources (${lists[*]}) name no Debian $codename suite to fetch qt6-base's source from" >&2
        exit 1
    fi
    mkdir -p "$apt_dir/none" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    printf '%s\n' "$entries" >"$apt_dir/sources.list"
}

build_qt() {
    local src=$cache/src/qt6-base-$qt_version build=$cache/build-qt
    if [ ! -f "$src/.complete" ]; then
        step "fetching Debian's source package qt6-base $qt_version (log: $logs/qt-source.log)"
        write_source_entries
        logged "$logs/qt-source.log" apt-get -q "${qt_apt[@]}" update
        rm -rf "$cache/src/fetch-qt"
        mkdir -p "$cache/src/fetch-qt"
        (cd "$cache/src/fetch-qt" && logged "$logs/qt-source.log" \
            apt-get source -q "${qt_apt[@]}" --only-source "qt6-base=$qt_version")
        rm -rf "$src"
        mv "$(find "$cache/src/fetch-qt" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')" "$src"
        rm -rf "$cache/src/fetch-qt"
        touch "$src/.complete"
    fi
    step "building Qt $qt_version for Windows into $qt_prefix ($jobs jobs; log: $logs/qt-build.log)"
    rm -rf "$build" "$qt_prefix"
    : >"$logs/qt-build.log"
    logged "$logs/qt-build.log" cmake -S "$src" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}"
    logged "$logs/qt-build.log" cmake --build "$build" -j "$jobs"
    logged "$logs/qt-build.log" cmake --install "$build"
    # The note shipped beside the Qt libraries names their exact source.
    {
        echo "Debian source package: qt6-base $qt_version"
        echo "Fetched with: apt-get source --only-source qt6-base=$qt_version"
        echo "Compiler: $compiler_version"
        echo "CMake options:"
        printf '    %s\n' "${qt_options[@]}"
    } >"$qt_prefix/vormel-qt-source.txt"
    rm -rf "$build"
    touch "$qt_prefix/.complete"
}

if [ -f "$qt_prefix/.complete" ]; then
    step "Qt $qt_version for Windows: cached in $qt_prefix"
else
    build_qt
fi

# --- 3. GoogleTest from Debian's googletest sources ---------------------------
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gtest_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON)
gtest_prefix=$cache/googletest-$gtest_version-mingw64-$(options_key "${gtest_options[@]}")
if [ -f "$gtest_prefix/.complete" ]; then
    step "GoogleTest $gtest_version for Windows: cached in $gtest_prefix"
else
    step "building GoogleTest $gtest_version for Windows into $gtest_prefix"
    rm -rf "$cache/build-googletest" "$gtest_prefix"
    : >"$logs/googletest-build.log"
    logged "$logs/googletest-build.log" cmake -S /usr/src/googletest -B "$cache/build-googletest" \
        -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
        "${gtest_options[@]}"
    logged "$logs/googletest-build.log" cmake --build "$cache/build-googletest" -j "$jobs"
    logged "$logs/googletest-build.log" cmake --install "$cache/build-googletest"
    rm -rf "$cache/build-googletest"
    touch "$gtest_prefix/.complete"
fi

# --- 4. The editor: build and test --------------------------------------------
step "configuring the windows preset (log: $logs/configure.log)"
: >"$logs/configure.log"
logged "$logs/configure.log" cmake --preset windows -DCMAKE_PREFIX_PATH="$qt_prefix;$gtest_prefix"
step "building (log: $logs/build.log)"
: >"$logs/build.log"
logged "$logs/build.log" cmake --build --preset windows -j "$jobs"

if [ "$run_tests" = 1 ]; then
    # One Wine prefix for every run, made once; Wine asks for no Mono or Gecko.
    export WINEPREFIX=$cache/wine
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        step "making the Wine prefix $WINEPREFIX (log: $logs/wine.log)"
        logged "$logs/wine.log" xvfb-run -a wine wineboot --init
        logged "$logs/wine.log" wineserver --wait
    fi
    step "testing under Wine and Xvfb (log: $logs/test.log)"
    : >"$logs/test.log"
    logged "$logs/test.log" xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --preset windows -j "$jobs"
    grep -E 'tests passed|tests failed' "$logs/test.log" || true
    wineserver --wait || true
fi

# --- 5. The portable zip -------------------------------------------------------
step "packing the zip (log: $logs/package.log)"
: >"$logs/package.log"
logged "$logs/package.log" cmake --build --preset windows --target package
zip=$(find build/windows -maxdepth 1 -name 'vormel-editor-*-win64.zip' -newer "$logs/build.log" | head -n 1)
[ -n "$zip" ] || { echo "!! no zip written (log: $logs/package.log)" >&2; exit 1; }
echo "wrote $zip"
