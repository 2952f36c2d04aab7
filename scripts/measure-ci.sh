#!/usr/bin/env bash
# Measures what CI costs on a machine of N cores: a fresh clone of HEAD in a
# folder of its own, restricted to N cores with taskset, built and tested as
# CI does it (CI=true, no standard input). Prints the build time, the suite
# time and the ten slowest tests.
#
#   scripts/measure-ci.sh [--warm] [--cpus LIST] [--commit REV] [--build-only] [--keep] N
#
# Cold (the default) builds with the compiler cache off; --warm uses the
# cache as a developer's earlier build left it, as CI after a developer's
# session does. --cpus names the cores (default 0 to N-1), so that two
# measurements can run side by side on disjoint cores. --commit measures an
# earlier commit with this script, so that a before and an after are measured
# the same way; --build-only stops after the build. The clone is removed at
# the end unless --keep is given. The compiler cache is CCACHE_DIR's, so a
# warm measurement of an earlier commit can be given a cache of its own.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
warm=false
keep=false
cpus=""
commit=""
build_only=false
while [ $# -gt 1 ]; do
    case "$1" in
        --warm) warm=true ;;
        --keep) keep=true ;;
        --cpus) cpus="$2"; shift ;;
        --commit) commit="$2"; shift ;;
        --build-only) build_only=true ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done
cores="${1:?usage: measure-ci.sh [--warm] [--cpus LIST] [--commit REV] [--build-only] [--keep] N}"
[ -n "$cpus" ] || cpus="0-$((cores - 1))"

"$top/scripts/install-deps.sh"
# The clone goes under MEASURE_DIR (default /tmp); TMPDIR stays the build's own.
work="$(mktemp -d "${MEASURE_DIR:-/tmp}/measure-ci.XXXXXX")"
$keep || trap 'rm -rf "$work"' EXIT
git clone -q --no-local "$top" "$work/clone"
[ -z "$commit" ] || git -C "$work/clone" checkout -q --detach "$commit"
commit="$(git -C "$work/clone" log -1 --format='%h %cs')"
log="$work/ci.log"

cache=()
$warm || cache=(CCACHE_DISABLE=1)
run() {
    taskset -c "$cpus" env CI=true "${cache[@]}" "$@" </dev/null >>"$log" 2>&1
}

start=$(date +%s)
run bash "$work/clone/scripts/build.sh"
built=$(date +%s)
status=0
$build_only || run bash "$work/clone/.ci/run" || status=$?
tested=$(date +%s)

minutes() { awk -v s="$1" 'BEGIN { printf "%.1f min", s / 60 }'; }
echo "commit $commit, $(nproc --all) cores here, pinned to $cores ($cpus), $($warm && echo warm || echo cold) cache"
echo "build: $(minutes $((built - start)))"
if ! $build_only; then
    echo "suite: $(minutes $((tested - built)))"
    echo "total: $(minutes $((tested - start)))"
    grep -E 'tests passed|tests failed' "$log" | tail -n 1
    # What failed and what it reported, as the CI log ends.
    [ "$status" -eq 0 ] || sed -n '/^The following tests FAILED/,$p' "$log" | head -n 80
    echo "slowest tests:"
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [ .*]+([A-Za-z*]+[A-Za-z ]*) +([0-9.]+) sec$/\3 \1 \2/p' "$log" \
        | sort -rn | head -n 10 | awk '{ printf "  %8.1f s  %s %s\n", $1, $2, $3 }'
fi
# The build's own line from scripts/ccache-delta: what the cache served it.
grep -m 1 '^compiler cache:' "$log" || true
$keep && echo "clone and log kept in $work"
exit $status
