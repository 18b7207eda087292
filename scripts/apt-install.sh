#!/usr/bin/env bash
# Installs the given Debian packages with apt-get: as root directly, else
# through sudo. sudo is used as it stands: without a question where it needs
# no password (for everything, or by a rule for apt-get alone), else it asks
# once, here, when there is a terminal to type the password into (the callers
# pass every package of their whole run, so that nothing asks again later).
# apt-get's output goes into the log (see steps.sh); one line is printed.
# Usage: apt-install.sh PACKAGE...
set -euo pipefail
[ $# -eq 0 ] && exit 0
source "$(dirname "$0")/steps.sh"

# The message for a run that cannot install: what to do instead.
cannot_install() {
    {
        echo "Installing $* needs root, and $why."
        echo "Run this as root, or install the packages first as root:"
        echo "    apt-get install $*"
    } >&2
    exit 1
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        why="this user is not root and sudo is not installed"
        cannot_install "$@"
    fi
    if ! sudo -n true 2>/dev/null && ! sudo -n apt-get --version >/dev/null 2>&1; then
        if [ ! -t 0 ]; then
            why="sudo does not run here without a password, and there is no terminal to type one into"
            cannot_install "$@"
        fi
        echo "== sudo, to install $*"
        if ! sudo -v -p "[sudo] password for %u: "; then
            why="sudo did not let this user in (see its message above)"
            cannot_install "$@"
        fi
    fi
    sudo=(sudo)
fi
apt_get_install() {
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "$@"
}
step "install Debian packages: $*" apt_get_install "$@"
