#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every text of the sources that goes through tr() is in each translation and
# translated: lupdate merges the sources into a copy of each .ts file, and
# lrelease must then find nothing unfinished. A text added to the code
# without its translation fails here.
#   check_translations_complete.sh LUPDATE LRELEASE SOURCE_DIR WORK_DIR TS_FILE...
set -uo pipefail
lupdate=$1
lrelease=$2
sources=$3
work=$4
shift 4
failed=0

rm -rf "$work"
mkdir -p "$work"
for ts in "$@"; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  if ! "$lupdate" -no-obsolete -locations none "$sources" -ts "$copy" >"$copy.lupdate.log" 2>&1; then
    cat "$copy.lupdate.log"
    failed=1
    continue
  fi
  summary=$("$lrelease" "$copy" -qm "$copy.qm" 2>&1)
  if ! grep -q ' 0 unfinished)' <<<"$summary" || grep -q 'untranslated' <<<"$summary"; then
    echo "$(basename "$ts") is not complete for the texts in $sources:"
    echo "$summary"
    grep -B2 'type="unfinished"' "$copy" | grep '<source>'
    failed=1
  fi
done
exit "$failed"
