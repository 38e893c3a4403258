# The two commands of the README:
#   make run    set up, build and start the panel on two simulated cameras
#   make test   set up, build and run every test
# and, for a real camera:
#   make run-camera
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

run: build
	$(BUILD)/tools/ptz-sim/ptz-sim -- $(BUILD)/src/app/ptz-panel

run-camera: build
	$(BUILD)/src/app/ptz-panel

# Redraws the pictures of resources/image from their generator.
art: configure
	cmake --build $(BUILD) --target ptz-drawart -j$(JOBS)
	$(BUILD)/tools/art/ptz-drawart resources/image

clean:
	rm -rf $(BUILD)
