#!/usr/bin/env bash
# Sets everything up and runs the whole test suite headless.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
ctest --output-on-failure --parallel "$(nproc)" "$@"
