# The two commands of the README, plus benchmarks.
#   make run    set-up if needed, build, start the application
#   make test   set-up if needed, build, run every test (benchmarks once each)
#   make bench  build and run the benchmarks with real timings
#   make package  a Release build and its Debian package (build-release/)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench asan journeys journeys-asan journeys-tsan package format clean

setup:
	@bash scripts/setup.sh

$(BUILD_DIR)/build.ninja: | setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMORA_WARNINGS_AS_ERRORS=ON $(CMAKE_ARGS)

configure: setup $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display, so the window is on a virtual display (xvfb-run) and cannot be seen; run make run from a desktop session to see it." >&2; \
	  xvfb-run -a $(BUILD_DIR)/Velmora/velmora; \
	else \
	  $(BUILD_DIR)/Velmora/velmora; \
	fi

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $$(find $(BUILD_DIR)/bench -type f -executable -name 'bench_*' | sort); do \
	  echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; \
	done

# Sanitised build of everything, tests included.
asan:
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:intercept_tls_get_addr=0 $(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Asan

# The journeys: the real program on an X display of its own, driven from
# outside (tests/Velmora/journeys/, docs/journeys.md says more).
#   make journeys        on the ordinary build
#   make journeys-asan   under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   make journeys-tsan   under ThreadSanitizer, in build-tsan/
# JOURNEYS=<filter> picks some (a GoogleTest filter); VELMORA_WALK_SEED,
# VELMORA_WALK_SECONDS and VELMORA_WALK_BLOCKS set the random walk.
JOURNEYS ?= *
JOURNEY_SLOWDOWN ?= 1
JOURNEY_TARGETS = velmora velmora_generate_library test_Velmora_journeys

journeys: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(JOURNEY_TARGETS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen VELMORA_JOURNEY_SLOWDOWN=$(JOURNEY_SLOWDOWN) \
	  tests/test_Velmora_journeys --gtest_filter='$(JOURNEYS)'

journeys-asan:
	$(MAKE) journeys BUILD_DIR=build-asan BUILD_TYPE=Asan JOURNEY_SLOWDOWN=3

# TSan maps memory at fixed places that a randomised address space may take.
journeys-tsan:
	setarch $$(uname -m) -R $(MAKE) journeys BUILD_DIR=build-tsan BUILD_TYPE=Tsan JOURNEY_SLOWDOWN=6

# What a packager builds: Release, without tests, and the .deb from it.
package: setup
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF
	cmake --build build-release -j $(JOBS)
	cd build-release && cpack -G DEB

# Rewrites every C++ file to .clang-format (`make test` checks it).
format:
	find core Velmora tests bench sync-service tools fuzz \( -name '*.h' -o -name '*.cpp' \) -not -path '*/fixture/*' \
		| xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-release
