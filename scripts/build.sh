#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
build="${BUILD_DIR:-$top/build}"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DNORVA_WERROR="$werror"
cmake --build "$build" --parallel "$(nproc)"
