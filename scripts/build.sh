#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
build="${BUILD_DIR:-$top/build}"
# Warnings are errors here as in CI: with the same flags, CI's clone is served
# the objects of a developer's build from the compiler cache (NORVA_WERROR=OFF
# for a build that should go on past warnings).
werror="${NORVA_WERROR:-ON}"
cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$("$top/scripts/ccache-launcher")" \
    -DNORVA_WERROR="$werror"
before="$(ccache --print-stats 2>/dev/null || true)"
cmake --build "$build" --parallel "$(nproc)"
"$top/scripts/ccache-delta" "$before"
