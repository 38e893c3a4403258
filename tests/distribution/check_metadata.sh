#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The AppStream metainfo and the desktop entry pass their validators with
# nothing to say: no error, warning, info or pedantic hint.
#   check_metadata.sh METAINFO DESKTOP_ENTRY
#
# appstreamcli runs with --no-net: with the network it would also fetch the
# homepage and the screenshot, which tells whether the web site is up, not
# whether the file is right, and tests here have no network.
set -uo pipefail
metainfo=$1
desktop=$2
failed=0

report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
status=$?
if [ "$status" -ne 0 ] || grep -qE '^[EWIP]: ' <<<"$report"; then
  echo "appstreamcli validate --pedantic: status $status"
  echo "$report"
  failed=1
fi

report=$(desktop-file-validate "$desktop" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$report" ]; then
  echo "desktop-file-validate: status $status"
  echo "$report"
  failed=1
fi

exit "$failed"
