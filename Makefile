# Thin wrapper over CMake so the everyday commands are short.
JOBS ?= $(shell nproc)
.PHONY: run run1 build test asan bench sweep format clean

build:
	@./scripts/setup.sh
	cmake --preset dev >/dev/null
	cmake --build build -j $(JOBS)

run: build
	./build/bin/wabrin

run1: build
	./build/bin/wabrin1

test: build
	ctest --preset dev -j $(JOBS)

asan:
	@./scripts/setup.sh
	cmake --preset asan-ubsan >/dev/null
	cmake --build build-asan-ubsan -j $(JOBS)
	ctest --preset asan-ubsan -j $(JOBS)

bench:
	@./scripts/setup.sh
	cmake --preset release >/dev/null
	cmake --build build-release -j $(JOBS) --target bench

sweep: build
	ctest --test-dir build -L long --output-on-failure

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan-ubsan build-release build-fuzz
