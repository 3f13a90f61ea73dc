# Two entry points for a fresh Debian 12 machine; everything else is CMake.
JOBS ?= $(shell nproc)
PRESET ?= default

.PHONY: run test deps build bench

run: deps
	scripts/run-app.sh

test: deps
	scripts/run-tests.sh $(PRESET)

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	scripts/run-bench.sh build/release
