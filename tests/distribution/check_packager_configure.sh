#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A packager's configure (-DBUILD_TESTING=OFF -DPTZ_BUILD_DEMO=OFF) needs
# nothing but Qt, libuvc, libusb and, for the camera's video, PipeWire and
# libjpeg-turbo: it succeeds with pkg-config seeing only those and with
# QtTest hidden from CMake. The same hiding makes
# the demo (umockdev) and the tests (QtTest) fail to configure, which shows
# that it hides what it claims to.
#   check_packager_configure.sh CMAKE SOURCE_DIR WORK_DIR
set -uo pipefail
cmake=$1
source=$2
work=$3
failed=0

rm -rf "$work"
mkdir -p "$work/pkgconfig"
for module in libuvc libusb-1.0 libpipewire-0.3 libspa-0.2 libturbojpeg; do
  ln -s "$(pkg-config --variable=pcfiledir "$module")/$module.pc" "$work/pkgconfig/"
done

# configure NAME EXPECTED_STATUS OPTIONS...: EXPECTED_STATUS is 0 or "fail".
configure() {
  local name=$1 expected=$2
  shift 2
  PKG_CONFIG_LIBDIR="$work/pkgconfig" PKG_CONFIG_PATH= \
    "$cmake" -S "$source" -B "$work/$name" -DCMAKE_DISABLE_FIND_PACKAGE_Qt5Test=ON "$@" \
    >"$work/$name.log" 2>&1
  local status=$?
  if [ "$expected" = 0 ] && [ "$status" -ne 0 ]; then
    echo "$name: configure failed:"
    cat "$work/$name.log"
    failed=1
  elif [ "$expected" = fail ] && [ "$status" -eq 0 ]; then
    echo "$name: configured although what it needs was hidden"
    failed=1
  fi
}

configure packager 0 -DBUILD_TESTING=OFF -DPTZ_BUILD_DEMO=OFF
configure demo fail -DBUILD_TESTING=OFF -DPTZ_BUILD_DEMO=ON
grep -q umockdev "$work/demo.log" || { echo "demo: failed, but not for umockdev"; failed=1; }
configure tests fail -DBUILD_TESTING=ON -DPTZ_BUILD_DEMO=OFF
grep -q Qt5Test "$work/tests.log" || { echo "tests: failed, but not for QtTest"; failed=1; }

exit "$failed"
