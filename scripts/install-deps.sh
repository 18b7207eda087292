#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the editor
# need, and skips those that are already installed. Without a group: the build
# of the editor, its manual pages and its package. "test" adds what the tests,
# the sanitizer and fuzz builds and the benchmarks need, "windows" what the
# Windows build with its tests under Wine needs (scripts/build-windows.sh).
# Usage: install-deps.sh [test] [windows]
set -euo pipefail

# dpkg-dev gives dpkg-shlibdeps, which names the package's run-time Depends;
# CPack finds the executables for it with file.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libxcb1-dev fonts-ipafont-gothic dpkg-dev file help2man)
for group in "$@"; do
    case "$group" in
        test)
            packages+=(libgtest-dev clang-format desktop-file-utils appstream shared-mime-info
                       clang libclang-rt-14-dev libbenchmark-dev python3
                       xvfb xdotool x11-utils libglib2.0-bin xdg-utils)
            ;;
        windows)
            # googletest's source is built for Windows, and so is qt6-base's,
            # fetched with apt-get source; locales has the sources of the
            # locales that the tests under Wine compile (localedef).
            packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth icoutils
                       perl googletest locales)
            ;;
        *)
            echo "usage: $0 [test] [windows]" >&2
            exit 2
            ;;
    esac
done

missing=()
# Each once, where two groups need it.
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
exec "$(dirname "$0")/apt-install.sh" "${missing[@]}"
