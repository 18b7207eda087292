#!/usr/bin/env bash
# Installs the given Debian packages with apt-get (through sudo when not
# root). The callers pass only the packages they found missing. apt-get's
# output goes into the log (see steps.sh); one line is printed.
# Usage: apt-install.sh PACKAGE...
set -euo pipefail
[ $# -eq 0 ] && exit 0
source "$(dirname "$0")/steps.sh"

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Installing $* needs root: run as root, or install sudo." >&2
        exit 1
    fi
    if ! sudo -v; then
        echo "Installing $* needs root: run as root, or install sudo and allow this user to use it." >&2
        exit 1
    fi
    sudo=(sudo)
fi
apt_get_install() {
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "$@"
}
step "install Debian packages: $*" apt_get_install "$@"
