# The two commands of the README. Both first install any missing Debian packages.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build deps test-deps bench asan clean

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target starlit-advert
	./build/release/starlit-advert $(ARGS)

test: test-deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: test-deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: test-deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target starlit-bench
	./build/release/bench/starlit-bench

deps:
	@tools/install-deps

test-deps:
	@tools/install-deps --test

clean:
	rm -rf build
