# Two commands for a new user: `make run` and `make test`.
.PHONY: all deps build run test clean

PRESET ?= default

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

run: build
	@./scripts/run.sh

test: build
	@ctest --preset $(PRESET)

clean:
	rm -rf build

# Longer checks, outside `make test`: the soak (about 12 minutes) and the
# benchmark summary (about 8 minutes).
.PHONY: soak bench
soak: build
	@./scripts/soak.sh

bench: build
	@./scripts/bench.sh
