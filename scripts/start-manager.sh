#!/usr/bin/env bash
# Starts the built case manager (scripts/run.sh builds it first).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# The web engine refuses to start as root while its sandbox is on: off for
# root alone, and said so.
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
    echo "Running as root: the web engine's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1); a normal user account is safer" >&2
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "${BUILD_DIR:-$top/build}/bin/sablonet" "$@"
