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

.PHONY: help program run install uninstall deb deb-package icons test asan tsan bench golden docs-media font deps test-deps windows-deps clean web bench-web figures figures-window windows msi

# The program alone: no test or benchmark is configured, so only the build packages are needed.
program: deps
	$(call configure,release)
	@cmake --build --preset release -j $(JOBS) --target starlit-advert

run: program
	@./build/release/starlit-advert $(ARGS)

# The program into PREFIX/bin and its manual page into PREFIX/share/man/man6.
install: program
	cmake --install build/release --prefix "$(PREFIX)"

# Removes what `make install` put in place: the files CMake listed in build/release/install_manifest.txt,
# and the program's own module folder.
uninstall:
	@test -f build/release/install_manifest.txt || \
	  { echo "make uninstall: nothing to remove: build/release/install_manifest.txt, written by make install, is missing" >&2; exit 1; }
	xargs -d '\n' rm -f -- < build/release/install_manifest.txt
	@sed -n 's|/starlit-video.so$$||p' build/release/install_manifest.txt | xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	rm -f build/release/install_manifest.txt

# The Debian packages, built from debian/ by dpkg-buildpackage: build/deb/starlit-advert_VERSION_ARCH.deb
# (the program, its menu entry, icons and screensaver settings) and
# build/deb/starlit-advert-video_VERSION_ARCH.deb (the video module, with FFmpeg's libraries), with
# their debug symbols beside them. `apt install ./build/deb/starlit-advert_*.deb` installs the
# first. The source is copied to DEB_BUILD/starlit-advert first (the build folder, the git files and
# node_modules left out), so the checkout stays clean and the packages land in DEB_BUILD.
# deb-package alone, in DEB_BUILD, is what the package's tests run.
DEB_BUILD ?= build/deb
deb: deps
	@$(MAKE) deb-package
deb-package:
	rm -rf "$(DEB_BUILD)" && mkdir -p "$(DEB_BUILD)/starlit-advert"
	tar -c --exclude=./build --exclude=./.git --exclude=node_modules -f - . | tar -C "$(DEB_BUILD)/starlit-advert" -xf -
	cd "$(DEB_BUILD)/starlit-advert" && dpkg-buildpackage -us -uc -b -j$(JOBS)
	@ls "$(DEB_BUILD)"/*.deb

# The Windows program, cross-built with MinGW-w64: build/windows/starlit-advert.exe (x86-64, one
# file). libpng, which Debian has no MinGW build of, is built first from Debian's source package
# at its pinned release (tools/build-windows-deps, once).
windows: windows-deps
	@tools/build-windows-deps build/windows-deps
	$(call configure,windows)
	@cmake --build --preset windows -j $(JOBS)
	@echo "The Windows program: build/windows/starlit-advert.exe"

# The Windows installer, made with wixl (msitools): build/windows/starlit-advert.msi installs the
# program, its screensaver and a Start menu entry into Program Files (see docs/USAGE.md).
msi: windows
	@cmake --build --preset windows --target starlit-advert-msi
	@echo "The Windows installer: build/windows/starlit-advert.msi"

# Redraws the icons in data/icons from a frame of the advert, and the Windows icon file of them.
icons: test-deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target starlit-make-icons
	./build/ci/tools/starlit-make-icons data/icons data/windows/starlit-advert.ico

# One preset configured, built and its tests run.
build_and_test = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS) && ctest --preset $(1) -j $(JOBS)

test: test-deps
	$(call build_and_test,ci)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: test-deps
	$(call build_and_test,asan)

# ThreadSanitizer over the tests of what runs on threads: the GIF recorder's coding threads, the
# video module's encoder thread, the terminal link (the tsan test preset names them; about seven
# minutes, so not part of make test).
tsan: test-deps
	$(call build_and_test,tsan)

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

# The window's section of docs/FIGURES.md alone, remade (its share of a core under X and Wayland).
figures-window: test-deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target starlit-advert
	bench/figures.py build/bench docs/FIGURES.md --only window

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

windows-deps:
	@tools/install-deps --windows

clean:
	rm -rf build

help:
	@echo "make             build the program (build/release/starlit-advert)"
	@echo "make run         build and run the advert; options in ARGS=\"...\""
	@echo "make install     install into PREFIX (default /usr/local); make uninstall removes it again"
	@echo "make deb         build the Debian packages into build/deb (starlit-advert, starlit-advert-video)"
	@echo "make test        build everything and run every test"
	@echo "make asan        the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
	@echo "make bench       the benchmarks"
	@echo "make web         the web page (build/web/starlit-advert.html)"
	@echo "make windows     the Windows program and screensaver, cross-built (build/windows/starlit-advert.exe, .scr)"
	@echo "make msi         the Windows installer (build/windows/starlit-advert.msi)"
	@echo "make bench-web   the web page's benchmark in headless Chromium"
	@echo "make figures     measure everything into docs/FIGURES.md (figures-window: the window's section alone)"
	@echo "make icons       redraw the icons in data/icons"
	@echo "make golden      regenerate the golden frames (only for a change meant to the drawing)"
	@echo "make docs-media  remake the README's pictures"
	@echo "make font        regenerate the font tables from seabios's VGA BIOS"
	@echo "make deps        install the Debian packages the build needs (test-deps: and the tests')"
	@echo "make clean       remove build/"
