#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the editor
# need, and skips those that are already installed. Usage: install-deps.sh [test]
set -euo pipefail

# dpkg-dev gives dpkg-shlibdeps, which names the package's run-time Depends.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libxcb1-dev fonts-ipafont-gothic dpkg-dev)
if [ "${1:-}" = "test" ]; then
    packages+=(libgtest-dev clang-format desktop-file-utils appstream
               clang libclang-rt-14-dev libbenchmark-dev
               xvfb xdotool x11-utils libglib2.0-bin xdg-utils shared-mime-info)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
exec "$(dirname "$0")/apt-install.sh" "${missing[@]}"
