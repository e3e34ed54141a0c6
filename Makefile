# The two commands of the README, `make run` and `make test`. Both first install any missing
# Debian packages.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts the program and its manual page.
PREFIX ?= /usr/local

# What `make run` and `make` print is the build's progress and its warnings: not make's lines for
# each folder it enters (in the builds CMake runs too, which read MAKEFLAGS), nor the configure
# step's report, only a line naming it (its warnings and errors still show).
MAKEFLAGS += --no-print-directory
configure = @echo "Configuring build/$(1)" && cmake --preset $(1) >/dev/null

.PHONY: program run install deb deb-package icons test asan tsan bench golden docs-media font deps test-deps clean web bench-web figures

# The program alone: no test or benchmark is configured, so only the build packages are needed.
program: deps
	$(call configure,release)
	@cmake --build --preset release -j $(JOBS) --target starlit-advert

run: program
	@./build/release/starlit-advert $(ARGS)

# The program into PREFIX/bin and its manual page into PREFIX/share/man/man6.
install: program
	cmake --install build/release --prefix "$(PREFIX)"

# The Debian package: build/deb/starlit-advert_VERSION_ARCH.deb, its dependencies those of the
# libraries the program links (dpkg-shlibdeps). `apt install ./build/deb/starlit-advert_*.deb`
# installs it. Built with Debian's hardening flags (dpkg-buildflags), the program in /usr/games as
# section 6 wants; deb-package alone, in DEB_BUILD, is what the package's test runs.
DEB_BUILD ?= build/deb
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: deps
	@$(MAKE) deb-package
deb-package:
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
	  -DSTARLIT_DEBIAN=ON "-DCMAKE_CXX_FLAGS=$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS) --target starlit-advert
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/*.deb

# Redraws the icons in data/icons from a frame of the advert.
icons: test-deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target starlit-make-icons
	./build/ci/tools/starlit-make-icons data/icons

test: test-deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: test-deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# ThreadSanitizer over the tests of what runs on threads: the GIF recorder's coding threads, the
# video module's encoder thread, the terminal link (the tsan test preset names them; about seven
# minutes, so not part of make test).
tsan: test-deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: test-deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target starlit-bench starlit-video-frames starlit-advert
	./build/bench/bench/starlit-bench
	bench/video_bench.sh build/bench

# Every measured figure the documents quote, remade into docs/FIGURES.md (bench/figures.py): the
# benchmarks above, the recordings' sizes, the terminal's share of a core, chafa as a peer,
# start-up and the web page. It takes several minutes; FIGURES_OPTIONS=--no-web leaves the page out.
figures: test-deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target starlit-bench starlit-video-frames starlit-advert
	bench/figures.py build/bench docs/FIGURES.md $(FIGURES_OPTIONS)

# The web page: one self-contained file (page, script and WebAssembly), built with Emscripten.
web: test-deps
	cmake --preset web
	cmake --build --preset web -j $(JOBS)
	@echo "The page: build/web/starlit-advert.html"

# The web page's frame rate and frame time in headless Chromium.
bench-web: test-deps
	bench/web_bench.sh . build/bench-web

# Regenerates the golden frames: only when a change to what the advert draws is meant.
golden: test-deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target starlit-make-golden
	./build/ci/tools/starlit-make-golden tests/golden

# The pictures of the README and docs/USAGE.md (tools/make-docs-media.sh): a few seconds of the
# advert as a GIF, one frame, and the advert in text-only terminals of 80x24, 120x40, 160x50 and
# 320x100 cells. On a clean clone it changes no file: a test checks the committed pictures against what it makes.
docs-media: test-deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target starlit-advert starlit-cells-picture
	tools/make-docs-media.sh build/ci/starlit-advert build/ci/tools/starlit-cells-picture docs build

# Regenerates the 8x8 and 8x16 font tables from the VGA BIOS image of Debian's seabios package.
font: test-deps
	python3 tools/make-font.py > display/font8x8.cpp
	python3 tools/make-font.py --height 16 > display/font8x16.cpp

deps:
	@tools/install-deps

test-deps:
	@tools/install-deps --test

clean:
	rm -rf build
