#!/usr/bin/env bash
# Installs the Debian packages of a list that are missing: the list given as
# the argument, by default scripts/packages.txt.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list="${1:-$here/packages.txt}"
mapfile -t wanted < <(grep -v '^\s*#' "$list" | sed '/^\s*$/d')
# A name is present when a package of that name, or one that provides it, is
# installed (a nodejs build that bundles npm provides npm and conflicts with it).
declare -A present
while read -r name; do
    [ -n "$name" ] && present["$name"]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev}|${Package}, ${Provides}\n' 2>/dev/null \
    | sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//; s/:.*//')
missing=()
for p in "${wanted[@]}"; do
    [ -n "${present[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Through env: sudo drops the caller's variables, and a package's debconf
# question (wireshark-common asks who may capture) would wait for an answer.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
