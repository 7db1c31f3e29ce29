# Front door: thin calls of the CMake presets and the scripts.
.PHONY: all test demo bench fuzz windows-deps clean

all:
	cmake --preset release >/dev/null
	cmake --build --preset release

test:
	cmake --preset dev >/dev/null
	cmake --build --preset dev
	ctest --preset dev

demo: all
	scripts/demo

bench: all
	bench/run

fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

# The libraries of the Windows cross-build, into build/windows-deps/prefix.
windows-deps:
	scripts/windows-deps

clean:
	rm -rf build
