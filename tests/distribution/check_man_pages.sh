#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every manual page renders at 80 columns without a single warning from
# man or groff, and has the sections every page needs.
#   check_man_pages.sh PAGE...
set -uo pipefail
failed=0
for page in "$@"; do
  errors=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  text=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
  if [ -n "$errors" ]; then
    echo "$page: warnings while rendering:"
    echo "$errors"
    failed=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    if ! grep -qx "$section" <<<"$text"; then
      echo "$page: no $section section"
      failed=1
    fi
  done
done
exit "$failed"
