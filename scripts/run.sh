#!/usr/bin/env bash
# Sets everything up and starts the case manager.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh"
exec "$top/scripts/start-manager.sh" "$@"
