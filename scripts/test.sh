#!/usr/bin/env bash
# Sets everything up and runs the whole test suite headless.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh"
# Includes and QML uses must follow the layer orders of the READMEs (python3 is installed by now).
python3 "$top/scripts/check-layers"
# The domain-artifact tests serve sites on port 80 of loopback addresses of
# their own (robots.txt and the sitemap are asked at the default port); a user
# other than root may bind it once the system allows (until the next boot).
if [ "$(id -u)" -ne 0 ] && [ "$(cat /proc/sys/net/ipv4/ip_unprivileged_port_start)" -gt 80 ]; then
    echo "Allowing port 80 to this user for the tests' local sites"
    echo 80 | sudo tee /proc/sys/net/ipv4/ip_unprivileged_port_start >/dev/null \
        || echo "Could not allow port 80: the tests of domain artifacts will fail" >&2
fi
cd "${BUILD_DIR:-$top/build}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# Most tests wait on pages, servers and child processes more than they compute:
# twice as many at once as there are cores keeps the cores busy, as long as
# each has about 1.5 GiB of memory (a web engine test's processes use up to 1).
cores=$(nproc)
memory_jobs=$(awk '/^MemTotal:/ { print int($2 / (1.5 * 1024 * 1024)) }' /proc/meminfo)
jobs=$((2 * cores < memory_jobs ? 2 * cores : memory_jobs))
jobs="${TEST_JOBS:-$((jobs > 0 ? jobs : 1))}"
status=0
ctest --output-on-failure --parallel "$jobs" "$@" || status=$?
# The compiler cache's totals in every log, to see how much of the build it served.
ccache --show-stats || true
# A failing test's own words are lost in the middle of a long log: repeated last.
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
    echo "What the failing tests reported:"
    grep -E -A3 '^(FAIL!|QFATAL|XPASS|Received signal)' Testing/Temporary/LastTest.log \
        | cut -c1-400 | head -n 200 || true
fi
exit $status
