# Set-up and everyday targets. `make run` and `make test` work on a fresh Debian machine.
BUILD   ?= build/release
ASAN    ?= build/asan
STAGE   ?= build/stage
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test sanitize consumer corpus bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Parse the bundled example program and print its summary.
run: build
	$(BUILD)/ferrowick parse examples/PAYROLL.cbl

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The test suite once more under the address and undefined-behaviour sanitizers.
sanitize: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFERROWICK_SANITIZE=ON -DFERROWICK_BUILD_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

# Install into a staging prefix and build a small consumer project against the package.
consumer: build
	cmake --install $(BUILD) --prefix $(abspath $(STAGE))
	cmake -S tests/consumer -B build/consumer -G Ninja -DCMAKE_PREFIX_PATH=$(abspath $(STAGE))
	cmake --build build/consumer
	LD_LIBRARY_PATH=$(abspath $(STAGE))/lib:$$LD_LIBRARY_PATH build/consumer/consumer
	LD_LIBRARY_PATH=$(abspath $(STAGE))/lib:$$LD_LIBRARY_PATH $(abspath $(STAGE))/bin/accesstally --help >/dev/null

# Parse the shared COBOL corpus when it is present; fails only when a parse breaks down.
CORPUS ?= ../shared/corpus/nist
corpus: build
	@if [ -d "$(CORPUS)" ]; then $(BUILD)/ferrowick corpus $(CORPUS); else echo "corpus: $(CORPUS) not present, skipped"; fi

bench: build
	$(BUILD)/bench/ferrowick_bench

clean:
	rm -rf build
