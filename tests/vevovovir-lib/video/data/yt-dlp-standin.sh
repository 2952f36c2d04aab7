#!/bin/sh
# A child of its own that keeps this script's path, and so the test's folder, in
# its command line.
if [ "$1" = "--child" ]; then
    while :; do sleep 1; done
fi
for last; do :; done
case "$*" in
*--dump-json*)
    echo 'WARNING: noise {"url":"https://media.example/v.mp4?sig=1","http_headers":{"Cookie":"sess=S3ssionSecretValue42; lang=en"}}'
    echo '{"id":"second"}'
    exit 0 ;;
*--write-info-json*)
    out=""; prev=""
    for a; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
    out=$(echo "$out" | sed 's/%(title)s/Title/')
    printf '{"title":"t","http_headers":{"Cookie":"sess=S3ssionSecretValue42"}}' > "${out%.%(ext)s}.info.json"
    exit 0 ;;
*--skip-download*) exit 0 ;;
esac
case "$last" in
*/split) printf '[download]  10.0%% of 1MiB\n[down'; sleep 1; printf 'load]  42.7%% of 1MiB\n' ;;
*/stderr) printf '[download]  10.0%% of 1MiB\n'; sleep 1; printf '[download]  80.0%% of 1MiB\n' >&2 ;;
*/sleep) while :; do sleep 1; done ;;
*/slow)
    # Writes the clip for two seconds, reporting its progress.
    out=""; prev=""
    for a; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
    clip="$(echo "${out%.%(ext)s}" | sed 's/%(title)s/Title/').mp4"
    for n in 1 2 3 4 5 6 7 8 9 10; do
        head -c 65536 /dev/zero >> "$clip"
        printf '[download] %d0.0%% of 640KiB\n' "$n"
        sleep 0.2
    done ;;
*/gate)
    # Writes the clip once a file "release" lies beside this script; gives up
    # after a minute without it.
    out=""; prev=""
    for a; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
    clip="$(echo "${out%.%(ext)s}" | sed 's/%(title)s/Title/').mp4"
    n=0
    while [ ! -e "${0%/*}/release" ]; do
        n=$((n + 1))
        [ "$n" -gt 1200 ] && { echo 'ERROR: never released' >&2; exit 1; }
        sleep 0.05
    done
    head -c 65536 /dev/zero > "$clip" ;;
*/children) "$0" --child & wait ;;
*facebook.com/*)
    # What the Facebook plug-in arrangement gave this run, beside the video.
    out=""; prev=""
    for a; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
    printf '%s\n%s\n%s\n' "$PYTHONPATH" "$HOME" "$*" > "${out%/*}/plugin-run.txt" ;;
*/fail) echo 'ERROR: Cookie: sess=S3ssionSecretValue42' >&2; exit 1 ;;
esac
exit 0
