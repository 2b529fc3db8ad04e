# Front door for building, testing and playing. `make run` plays, `make test` builds and tests.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
DEPS_STAMP := build/.deps-ok

.PHONY: all deps configure build run test test-asan fuzz fuzz-long crash-test soak bench bench-peer format clean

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

# Every fuzz target side by side for hours (FUZZ_HOURS, default 4); what they find stays in build/fuzz/corpus.
fuzz-long: $(DEPS_STAMP)
	@if [ ! -f build/fuzz/build.ninja ]; then cmake --preset fuzz; fi
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
	scripts/run-fuzzers build/fuzz $$(( $${FUZZ_HOURS:-4} * 3600 ))

# The preference store's kill test with N kills of its writer (CI runs 60).
N ?= 1000
crash-test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unit_prefs prefs_crash_writer
	SP_PREFS_CRASH_KILLS=$(N) $(BUILD_DIR)/tests/unit/prefs/unit_prefs --gtest_filter='PrefsCrash.*'

# The bot plays SOAK missions (default 100) in one simulator built with the address and undefined-behaviour
# sanitizers; fails on any sanitizer report or leak, or on memory that keeps growing.
# A small quarantine keeps the sanitizer's own holding of freed memory from looking like growth.
SOAK ?= 100
soak: $(DEPS_STAMP)
	@if [ ! -f build/soak/build.ninja ]; then cmake --preset asan -B build/soak -DSP_BUILD_APPS=ON; fi
	cmake --build build/soak -j $(JOBS) --target strikepoint-sim
	@mkdir -p build/soak/data
	ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=16 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    build/soak/apps/sim/strikepoint-sim --fresh --quiet --data-dir build/soak/data --soak $(SOAK) \
	    >build/soak/soak.jsonl; status=$$?; cat build/soak/soak.jsonl; exit $$status

bench: build
	scripts/run-benches $(BUILD_DIR)

# The arena against the peer engine's headless build (installed only for this target).
bench-peer: build
	scripts/install-deps --peer
	bench/peer/run $(BUILD_DIR)

format:
	git ls-files '*.h' '*.cpp' | xargs -r clang-format -i

clean:
	rm -rf build
