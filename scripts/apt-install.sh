#!/usr/bin/env bash
# Installs the given Debian packages with apt-get (through sudo when not
# root). The callers pass only the packages they found missing.
# Usage: apt-install.sh PACKAGE...
set -euo pipefail
[ $# -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: $*"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
