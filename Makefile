# Front door: thin calls of the CMake presets and the scripts.
.PHONY: all test demo bench fuzz lint format-check format windows-deps windows test-windows clean \
  install package image

all:
	cmake --preset release >/dev/null
	cmake --build --preset release

test:
	cmake --preset dev >/dev/null
	cmake --build --preset dev
	ctest --preset dev

demo: all
	scripts/demo

# The programs, manual pages, completions and the example below PREFIX,
# staged below DESTDIR when given.
PREFIX ?= /usr/local
install: all
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# A Debian package of the release build, in build/package.
package:
	cmake --preset package >/dev/null
	cmake --build --preset package --target package

# The container image: the package in a minimal Debian root file system, as
# an OCI archive in dist/ (scripts/install-deps --image installs the tools).
image: package
	scripts/image

bench: all
	bench/run

fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

# Our C++ files (the npm test peer's folder holds none of ours).
CXX_FILES = $(shell find bench cmd internal tests -path tests/peers -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print | sort)
CLANG_FORMAT ?= clang-format
RUN_CLANG_TIDY ?= run-clang-tidy-16
# clang 16 parses the code with libstdc++ 12 given the fuzz preset's
# __cpp_concepts workaround, and knows C++23 only as c++2b.
TIDY_ARGS = -extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L

lint: format-check
	cmake --preset dev >/dev/null
	$(RUN_CLANG_TIDY) -p build/dev -j 2 -quiet $(TIDY_ARGS)

format-check:
	@$(CLANG_FORMAT) --dry-run --Werror $(CXX_FILES)

format:
	$(CLANG_FORMAT) -i $(CXX_FILES)

# The libraries of the Windows cross-build, into build/windows-deps/prefix.
windows-deps:
	scripts/windows-deps

# The five programs for 64-bit Windows in build/windows/bin, and the zip a
# Windows user unpacks, in dist/.
windows: windows-deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows
	scripts/windows-zip

# The end-to-end tests against the Windows programs, run under Wine in a
# Wine prefix of their own, made before the tests start. One Wine server
# and its services serve them all: a program started while an idle server
# shuts down can fail to start, and services started by a test's program
# would hold its output open. They are started apart, with no output. Now
# and then, under load, Wine fails to start a program (exit status 1,
# nothing printed): the preset runs a failed test once more.
WINE_ENV = WINEPREFIX=$(CURDIR)/build/windows/wineprefix WINEDEBUG=-all
test-windows: windows
	cmake --preset dev >/dev/null
	cmake --build --preset dev
	$(WINE_ENV) wineboot --init
	$(WINE_ENV) wineserver --wait
	$(WINE_ENV) wineserver --persistent >/dev/null 2>&1
	$(WINE_ENV) wineboot </dev/null >/dev/null 2>&1
	$(WINE_ENV) ctest --preset windows; status=$$?; $(WINE_ENV) wineserver --kill; exit $$status

clean:
	rm -rf build
