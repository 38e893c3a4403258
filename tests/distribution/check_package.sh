#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from the build tree with CPack, into a folder of
# its own under the build tree (nothing is installed), and checks it:
# exactly the expected files, dependencies found by dpkg-shlibdeps, no
# maintainer scripts, the desktop entry, icon and metainfo named by one
# application id, and no lintian error.
# MODULE_DIR is where the program's modules install, relative to the prefix.
#   check_package.sh CPACK CPACK_CONFIG WORK_DIR APP_ID MODULE_DIR MAN_PAGE...
set -uo pipefail
cpack=$1
config=$2
work=$3
id=$4
modules=$5
shift 5

fail() { echo "$*"; failed=1; }
failed=0

rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$config" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one package in $work, found: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}

expected=(
  ./usr/bin/ptz-panel
  ./usr/bin/ptzctl
  "./usr/$modules/ptz-video.so"
  "./usr/$modules/ptz-visca.so"
  ./usr/lib/systemd/user/ptz-panel-visca.service
  ./usr/lib/udev/rules.d/70-ptz-panel.rules
  "./usr/share/applications/$id.desktop"
  ./usr/share/doc/ptz-panel/changelog.gz
  ./usr/share/doc/ptz-panel/copyright
  "./usr/share/icons/hicolor/scalable/apps/$id.svg"
  "./usr/share/metainfo/$id.metainfo.xml"
  ./usr/share/ptz-panel/translations/ptz-panel_de.qm
)
for page in "$@"; do
  expected+=("./usr/share/man/man1/$(basename "$page").gz")
done
# Regular files only (dpkg-deb -c lists them with a leading "-").
actual=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $NF }' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "files in the package differ from the expected ones (< expected, > packaged):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]'
fi
if dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qv '^root/root$'; then
  fail "files not owned by root/root"
fi

# dpkg-shlibdeps found the libraries the program links, and those of its
# modules, which it loads.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libuvc0 libqt5widgets5 libqt5core5a libc6 libqt5network5 libpipewire-0.3-0 libturbojpeg0; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is $(dpkg-deb -f "$deb" Architecture)"

# The control archive holds the control file and the checksums, no scripts.
mkdir -p "$work/control"
dpkg-deb -e "$deb" "$work/control"
members=$(ls "$work/control" | sort | tr '\n' ' ')
[ "$members" = "control md5sums " ] || fail "control archive holds: $members"

# One id links the desktop entry, its icon and the metainfo.
mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/$id.desktop"
metainfo="$work/root/usr/share/metainfo/$id.metainfo.xml"
grep -qx "Icon=$id" "$entry" || fail "desktop entry: $(grep '^Icon=' "$entry")"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo: $(grep '<id>' "$metainfo")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo: $(grep '<launchable' "$metainfo")"

# The user unit starts the packaged program.
unit="$work/root/usr/lib/systemd/user/ptz-panel-visca.service"
grep -q '^ExecStart=/usr/bin/ptz-panel ' "$unit" || fail "unit: $(grep '^ExecStart=' "$unit")"

# Errors fail; warnings and infos are printed for the log.
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'running with root privileges' |
  tee "$work/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"

exit "$failed"
