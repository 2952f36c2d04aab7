#!/bin/sh
# Stands in for an adb that waits for ever, as one does for a serial it does not know.
exec sleep 3600
