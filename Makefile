# Front door for building, testing and playing. `make run` plays, `make test` builds and tests.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
DEPS_STAMP := build/.deps-ok

.PHONY: all deps configure build run test test-asan fuzz bench format clean

all: build

$(DEPS_STAMP): scripts/install-deps
	scripts/install-deps
	@mkdir -p build && touch $@

deps:
	scripts/install-deps
	@mkdir -p build && touch $(DEPS_STAMP)

configure: $(DEPS_STAMP)
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset $(PRESET); fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The desktop window when a display exists, the headless demo otherwise; builds only the two programs.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target strikepoint strikepoint-sim
	@scripts/run-game $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure --timeout 600

test-asan: $(DEPS_STAMP)
	@if [ ! -f build/asan/build.ninja ]; then cmake --preset asan; fi
	cmake --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir build/asan -L unit -j $(JOBS) --output-on-failure --timeout 900

fuzz: $(DEPS_STAMP)
	@if [ ! -f build/fuzz/build.ninja ]; then cmake --preset fuzz; fi
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
	scripts/run-fuzzers build/fuzz $${FUZZ_SECONDS:-20}

bench: build
	scripts/run-benches $(BUILD_DIR)

format:
	git ls-files '*.h' '*.cpp' | xargs -r clang-format -i

clean:
	rm -rf build
