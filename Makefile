# SPDX-License-Identifier: MIT
# The two commands of the README:
#   make run    set up, build and start the panel on two simulated cameras
#   make test   set up, build and run every test
# and, for a real camera:
#   make run-camera
# and the whole suite under AddressSanitizer and UBSan, in build-asan:
#   make test-asan
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps configure build test run run-camera art clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The two run targets build only the programs they start.
# Options for the panel: make run ARGS=--visca
ARGS ?=

run: configure
	cmake --build $(BUILD) -j$(JOBS) --target ptz-panel ptz-sim ptzctl
	$(BUILD)/tools/ptz-sim/ptz-sim -- $(BUILD)/src/app/ptz-panel $(ARGS)

run-camera: configure
	cmake --build $(BUILD) -j$(JOBS) --target ptz-panel
	$(BUILD)/src/app/ptz-panel

# Redraws the pictures of resources/image from their generator.
art: configure
	cmake --build $(BUILD) --target ptz-drawart -j$(JOBS)
	$(BUILD)/tools/art/ptz-drawart resources/image

clean:
	rm -rf $(BUILD)

.PHONY: test-asan
# Every undefined behaviour ends the test that meets it. The umockdev
# preload comes before the ASan runtime in the library order, which ASan
# accepts only with verify_asan_link_order=0. Leaks fail a test too, but
# for the known ones that tests/lsan.supp names (see HACKING.md); those are
# recognised by their whole allocation stack, which only the slow unwinder
# finds through the libraries built without frame pointers.
ASAN_BUILD ?= build-asan
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS="$(SANITIZE)" -DCMAKE_CXX_FLAGS="$(SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)
