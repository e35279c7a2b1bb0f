# Entry points for people and CI. `make run` plays, `make test` runs the whole suite.
PRESET ?= release
JOBS ?= $(shell nproc)

.PHONY: deps build run install test test-asan test-arm64 check check-format check-portable check-tidy format bench \
	soak fuzz clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

# ARGS go to the program, e.g. make run ARGS="--headless --seconds 30" where there is no display. Only the
# program is built, its output kept in build/$(PRESET)-run.log and shown when the build fails, so that what
# `make run` prints is the game's.
run: deps
	@mkdir -p build
	@test -x build/$(PRESET)/src/tidyzoo || echo "building the game first (a few minutes; build/$(PRESET)-run.log)"
	@{ test -f build/$(PRESET)/CMakeCache.txt || cmake --preset $(PRESET); } >build/$(PRESET)-run.log 2>&1 && \
		cmake --build --preset $(PRESET) -j $(JOBS) --target tidyzoo >>build/$(PRESET)-run.log 2>&1 || \
		{ cat build/$(PRESET)-run.log; exit 1; }
	@build/$(PRESET)/src/tidyzoo $(ARGS)

# The program in $(PREFIX)/bin and its assets in $(PREFIX)/share/tidyzoo.
PREFIX ?= $(HOME)/.local
install: build
	cmake --install build/$(PRESET) --prefix $(PREFIX)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The whole suite again with assertions on, under the address and undefined-behaviour sanitizers.
test-asan:
	$(MAKE) test PRESET=asan

# The suite cross-built for 64-bit ARM and run under qemu-user (cmake/aarch64-linux-gnu.cmake), then the same
# headless scenarios played by the x86-64 release program and the arm64 one, compared byte for byte.
test-arm64:
	scripts/install-deps --arm64
	cmake --preset arm64
	cmake --build --preset arm64 -j $(JOBS)
	ctest --preset arm64 -j $(JOBS)
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target tidyzoo
	scripts/compare-arches build/release/src/tidyzoo build/arm64/emulated/tidyzoo

# The format, portability and clang-tidy checks that CI runs.
check: check-format check-portable check-tidy

check-format: deps
	scripts/check-format

# The game and the engine outside its backends use nothing that only a desktop has.
check-portable:
	scripts/check-portable

format: deps
	git ls-files -z '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format -i

# clang-tidy needs only the compile commands of a configured build (with assertions: the debug preset).
check-tidy: deps
	cmake --preset debug
	JOBS=$(JOBS) scripts/check-tidy build/debug

bench: build
	scripts/run-benchmarks build/$(PRESET)

# The built-in player for 20 seeds of ten game minutes and one of thirty, with what each run bought; eight game
# hours in the sanitized build with the invariant checker on; then 1,000 kills of runs that spend coins, the
# settings file checked after each (KILLS=N for another count).
KILLS ?= 1000
soak: build
	$(MAKE) build PRESET=asan
	scripts/bot-soak build/$(PRESET)/src/tidyzoo build/asan/src/tidyzoo
	build/$(PRESET)/tests/kill_storm --kills "$(KILLS)"

# The libFuzzer programs (clang, the fuzz preset), each for FUZZ_SECONDS, JOBS at a time (docs/fuzzing.md).
FUZZ_SECONDS ?= 600
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/run-fuzz build/fuzz

clean:
	rm -rf build
