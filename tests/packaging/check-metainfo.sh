#!/usr/bin/env bash
# The AppStream metainfo passes appstreamcli validate with no issue above
# pedantic, without the network. Usage: check-metainfo.sh METAINFO.
# Exits 77 when appstreamcli is missing.
set -euo pipefail
metainfo=$1

if ! command -v appstreamcli >/dev/null; then
    echo "appstreamcli is not installed (Debian package appstream)"
    exit 77
fi
appstreamcli validate --no-net --strict --explain "$metainfo"
