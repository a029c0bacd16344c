# Two commands for a new user: `make run` and `make test`.
.PHONY: all deps configure program build run test test-asan test-debian13 test-windows windows fuzz bench package clean

PRESET ?= default
FUZZ_SECONDS ?= 15

all: build

deps:
	@./scripts/install-deps.sh

# What `make run` needs: the program, its manual page and changelog for the package, and the
# X client the demonstration drives it with. No test program, no benchmark.
PROGRAM_TARGETS = pixalune pixalune_gzipped_docs pixalune_e2e_tool

configure: deps
	@cmake --preset $(PRESET) >/dev/null

program: configure
	@cmake --build --preset $(PRESET) --target $(PROGRAM_TARGETS)

# Everything: the program, the test programs and the benchmarks.
build: configure
	@cmake --build --preset $(PRESET)

run: program
	@./scripts/run.sh

# Every tier: unit, window and end-to-end tests; the same suite under the address and
# undefined-behaviour sanitizers; a short bounded run of each fuzz target; the Windows
# build's tests under Wine.
test: build
	@ctest --preset $(PRESET)
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory fuzz
	@$(MAKE) --no-print-directory test-windows

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

# The default suite on Debian 13, in a trixie root kept under /var/cache/pixalune/debian13
# (with its build folder and compiler cache) and reused.
test-debian13: deps
	@./scripts/test-debian13.sh

# build/windows: the core, the Win32 services and their tests, cross-built with mingw-w64.
# Its C libraries are built from Debian's sources once per machine, only for this build.
windows: deps
	@./scripts/mingw-deps.sh
	@cmake --preset windows >/dev/null
	@nice cmake --build --preset windows

test-windows: windows
	@./scripts/windows-tests.sh

fuzz: deps
	@./scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	@./scripts/bench.sh

# build/pixalune_<version>_<arch>.deb, for `sudo apt install ./build/pixalune_*.deb`.
package: program
	@rm -rf build/cpack build/pixalune_*.deb
	@cpack --config build/$(PRESET)/CPackConfig.cmake -B build/cpack
	@mv build/cpack/pixalune_*.deb build/
	@rm -rf build/cpack
	@ls build/pixalune_*.deb

clean:
	rm -rf build

# A longer check, outside `make test`: 1,000 captures and 500 saves on Xvfb (about 10 minutes).
.PHONY: soak
soak: program
	@./scripts/soak.sh
