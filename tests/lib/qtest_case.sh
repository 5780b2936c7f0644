#!/usr/bin/env bash
# Runs a QTest program (with the functions or rows given) for CTest and turns
# a case that skipped into CTest's "skipped" (exit 77, the tests'
# SKIP_RETURN_CODE) when nothing failed, so that a case that cannot run here,
# such as one that needs root, says so instead of passing. A failure wins.
# Usage: qtest_case.sh PROGRAM [ARGUMENTS...]
set -uo pipefail

output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" = 0 ] && grep -q '^SKIP   : ' <<<"$output"; then
    exit 77
fi
exit "$status"
