#!/usr/bin/env bash
# Builds one libFuzzer harness of tests/fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs it for a while.
#   scripts/fuzz.sh NAME SECONDS     e.g. scripts/fuzz.sh socketio 600
# New inputs go to build-fuzz/corpus/NAME; the seeds of tests/fuzz/NAME are
# only read. A crash leaves its input in build-fuzz/artifacts/NAME/: mend the
# fault, then keep the input in tests/fuzz/NAME/ so that the suite replays it.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 NAME SECONDS" >&2; exit 2; }
name="$1"
seconds="$2"
top="$(cd "$(dirname "$0")/.." && pwd)"
[ -f "$top/tests/fuzz/fuzz_$name.cpp" ] || { echo "no harness tests/fuzz/fuzz_$name.cpp" >&2; exit 2; }
"$top/scripts/install-deps.sh"
"$top/scripts/install-deps.sh" "$top/scripts/fuzz-packages.txt"

build="${FUZZ_BUILD_DIR:-$top/build-fuzz}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_COMPILER_LAUNCHER="$("$top/scripts/ccache-launcher")" -DNORVA_FUZZ=ON
cmake --build "$build" --parallel "${FUZZ_JOBS:-4}" --target "fuzz_$name"

corpus="$build/corpus/$name"
artifacts="$build/artifacts/$name"
mkdir -p "$corpus" "$artifacts"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
exec "$build/tests/fuzz/fuzz_$name" "$corpus" "$top/tests/fuzz/$name" \
    -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$artifacts/"
