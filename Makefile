# The two commands of the README, `make run` and `make test`. Both first install any missing
# Debian packages.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts the program and its manual page.
PREFIX ?= /usr/local

.PHONY: program run install deb deb-package icons test asan bench golden docs-media docs-terminal font deps test-deps clean web bench-web

# The program alone: no test or benchmark is configured, so only the build packages are needed.
program: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target starlit-advert

run: program
	./build/release/starlit-advert $(ARGS)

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
	./build/ci/tests/starlit-make-icons data/icons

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
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target starlit-bench
	./build/bench/bench/starlit-bench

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
	./build/ci/tests/starlit-make-golden tests/golden

# The pictures of the README: a few seconds of the advert as a GIF at 4:3, as the window shows it
# (the first message arriving at frame 200, the colours stepping every 15 frames), and one frame.
# The frame is picked by the palette: the logo is drawn in base_colour to base_colour + 5, and
# base_colour steps up by one every 15 frames from 32. The palette's first brightness block, 32 to
# 103, is the brightest, and its first 24 entries the most saturated: with base_colour 48 the logo
# shows entries 48 to 53, at frame 15 x (48 - 32) = 240, once the first message has arrived.
STILL_BASE_COLOUR := 48
STILL_FRAME := $(shell echo $$((15 * ($(STILL_BASE_COLOUR) - 32))))
docs-media: test-deps docs-terminal
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target starlit-advert
	./build/release/starlit-advert --display none --fps 0 --seed 1234.5 --frames 320 --record docs/advert.gif >/dev/null
	./build/release/starlit-advert --display none --fps 0 --seed 1234.5 --frames $(STILL_FRAME) --screenshot build/frame.png >/dev/null
	convert build/frame.png -filter point -resize '960x720!' docs/frame.png

# Pictures of the advert in a text-only terminal (no pixel graphics), at 80x24, 120x40, 160x50 and 320x100
# cells: the program run in a pseudo-terminal of that size until frame 240 (the first message on
# its line), what it wrote captured and drawn cell by cell as a terminal draws the cells.
docs-terminal: test-deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target starlit-advert starlit-cells-picture
	for size in 80x24 120x40 160x50 320x100; do \
	  python3 tools/fake-terminal.py --size $$size --capture build/terminal-$$size.bytes -- \
	    ./build/ci/starlit-advert --display terminal --terminal-graphics auto --seed 1234.5 --frames 240 && \
	  ./build/ci/tests/starlit-cells-picture build/terminal-$$size.bytes $${size%x*} $${size#*x} build/terminal-$$size.ppm && \
	  convert build/terminal-$$size.ppm docs/terminal-$$size.png || exit 1; \
	done

# Regenerates the 8x8 font table from the VGA BIOS image of Debian's seabios package.
font: test-deps
	python3 tools/make-font.py > display/font8x8.cpp

deps:
	@tools/install-deps

test-deps:
	@tools/install-deps --test

clean:
	rm -rf build
