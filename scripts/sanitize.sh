#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (Debug, gcc, the NORVA_SANITIZE option) into build-sanitize/ and runs the
# whole suite there. Any finding ends its test with a failure. Extra
# arguments go to ctest, e.g. scripts/sanitize.sh -R tst_summaryjsonreader.
# Run it before resolving an issue that changes C++ code.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
build="${SANITIZE_BUILD_DIR:-$top/build-sanitize}"
jobs="${SANITIZE_JOBS:-4}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_COMPILER_LAUNCHER="$("$top/scripts/ccache-launcher")" -DNORVA_SANITIZE=ON
cmake --build "$build" --parallel "$jobs"
cd "$build"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# The one check turned off for code inside Qt is set per test (WEB_ENGINE in
# cmake/ProjectHelpers.cmake), never here. Leak checking is off: objects kept
# alive on purpose and Qt WebEngine's own allocations would fail the suite.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --output-on-failure --parallel "$jobs" "$@"
