#!/usr/bin/env bash
# Runs a command without the power to read files whose permissions forbid it,
# so that a test run as root, too, meets an unreadable file as a user would.
# Where that power cannot be taken away (root without setpriv, or not allowed
# to drop capabilities), it says so and exits 77, which the tests that use it
# report as skipped: an unreadable file would be read, and the case would
# prove nothing.
set -euo pipefail
if [ "$(id -u)" = 0 ]; then
    drop=(setpriv "--bounding-set=-dac_override,-dac_read_search")
    if ! command -v setpriv >/dev/null || ! "${drop[@]}" true 2>/dev/null; then
        echo "skipped: running as root, and setpriv cannot take away the power to read any file" >&2
        exit 77
    fi
    exec "${drop[@]}" "$@"
fi
exec "$@"
