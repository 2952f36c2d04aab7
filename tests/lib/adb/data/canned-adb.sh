#!/bin/sh
# Stands in for adb: records its arguments one a line and answers with a canned output.
printf '%s\n' "$@" > "$CANNED_ADB_ARGUMENTS"
cat "$CANNED_ADB_OUTPUT"
