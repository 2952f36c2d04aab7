#!/usr/bin/env bash
# Sets everything up and runs the whole test suite headless.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh"
# Includes must follow the layer order of lib/README.md (python3 is installed by now).
python3 "$top/scripts/check-layers"
cd "${BUILD_DIR:-$top/build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
ctest --output-on-failure --parallel "$(nproc)" "$@"
