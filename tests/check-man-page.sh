#!/bin/sh
# Renders a manual page the way lintian does and fails on any warning that
# man or groff gives. Exit status 77 (skipped) where man-db is missing.
page=$1
if ! command -v man >/dev/null 2>&1; then
    echo "man (man-db) is not installed: install it with scripts/install-dependencies.sh"
    exit 77
fi
[ -f "$page" ] || { echo "no page $page"; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
status=$?
if [ $status -ne 0 ] || [ -n "$warnings" ]; then
    printf '%s\n' "$warnings"
    echo "$page: man exited with status $status or warned"
    exit 1
fi
echo "$page renders without a warning"
