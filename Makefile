# Entry points for people and CI. `make run` plays, `make test` runs the whole suite.
PRESET ?= release
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean

deps:
	scripts/install-deps

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	build/$(PRESET)/src/tidyzoo

test: build
	ctest --preset $(PRESET) -j $(JOBS)

bench: build
	scripts/run-benchmarks build/$(PRESET)

clean:
	rm -rf build
