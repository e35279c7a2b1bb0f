# Entry points for people and CI. `make run` plays, `make test` runs the whole suite.
PRESET ?= release
JOBS ?= $(shell nproc)

.PHONY: deps build run install test test-asan check check-format check-tidy format bench soak clean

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

# The format and clang-tidy checks that CI runs.
check: check-format check-tidy

check-format: deps
	scripts/check-format

format: deps
	git ls-files -z '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format -i

# clang-tidy needs only the compile commands of a configured build (with assertions: the debug preset).
check-tidy: deps
	cmake --preset debug
	JOBS=$(JOBS) scripts/check-tidy build/debug

bench: build
	scripts/run-benchmarks build/$(PRESET)

# The built-in player for 20 seeds of ten game minutes and one of thirty, with what each run bought; then eight
# game hours in the sanitized build with the invariant checker on.
soak: build
	$(MAKE) build PRESET=asan
	scripts/bot-soak build/$(PRESET)/src/tidyzoo build/asan/src/tidyzoo

clean:
	rm -rf build
