#!/usr/bin/env bash
# Runs a command without the power to read files whose permissions forbid it,
# so that a test run as root, too, meets an unreadable file as a user would.
set -euo pipefail
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    exec setpriv --bounding-set=-dac_override,-dac_read_search "$@"
fi
exec "$@"
