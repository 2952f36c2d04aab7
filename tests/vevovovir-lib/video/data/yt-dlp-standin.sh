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
*/children) "$0" --child & wait ;;
*facebook.com/*)
    # What the Facebook plug-in arrangement gave this run, beside the video.
    out=""; prev=""
    for a; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
    printf '%s\n%s\n%s\n' "$PYTHONPATH" "$HOME" "$*" > "${out%/*}/plugin-run.txt" ;;
*/fail) echo 'ERROR: Cookie: sess=S3ssionSecretValue42' >&2; exit 1 ;;
esac
exit 0
