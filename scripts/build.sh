#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
build="${BUILD_DIR:-$top/build}"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
# The compiler cache is shared by every checkout on this machine: paths under the
# checkout are hashed relative to it, the build folder's own path is left out of
# the hash, and the precompiled headers' objects are cached too (ccache then
# hashes the header's binary form instead of its macros).
launcher="env;CCACHE_BASEDIR=$top;CCACHE_NOHASHDIR=1"
launcher+=";CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
launcher+=";CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G};ccache"
cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DNORVA_WERROR="$werror"
before="$(ccache --print-stats 2>/dev/null || true)"
cmake --build "$build" --parallel "$(nproc)"
"$top/scripts/ccache-delta" "$before"
