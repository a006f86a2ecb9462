# Set-up and everyday targets. `make run` and `make test` work on a fresh Debian machine.
BUILD   ?= build/release
BUILD_TYPE ?= RelWithDebInfo
ASAN    ?= build/asan
STAGE   ?= build/stage
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build commands run test sanitize consumer corpus bench fuzz clean flowchart-docs

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The library and the installed commands only.
commands: configure
	cmake --build $(BUILD) -j $(JOBS) --target ferrowick_cli accesstally

# Parse the bundled example program and print its summary, then its analyses.
run: commands
	$(BUILD)/ferrowick parse examples/PAYROLL.cbl
	$(BUILD)/ferrowick analyze examples/PAYROLL.cbl
	$(BUILD)/ferrowick layouts examples/PAYROLL.cbl
	$(BUILD)/ferrowick touchpoints examples/PAYROLL.cbl
	$(BUILD)/ferrowick flowchart examples/PAYROLL.cbl
	$(BUILD)/ferrowick fixtures examples/PAYROLL.cbl -I examples/copybooks --seed 42

# The README's flowchart of the bundled example: the Mermaid text (a test compares it with
# the command's output) and its SVG, drawn by mmdc (scripts/install-deps.sh installs it).
flowchart-docs: build
	$(BUILD)/ferrowick flowchart examples/PAYROLL.cbl -I examples/copybooks -o docs/PAYROLL-flowchart.mmd
	@# chromium's sandbox refuses to start as root, so only root goes without it
	if [ "$$(id -u)" -eq 0 ]; then args='["--no-sandbox"]'; else args='[]'; fi; \
	echo "{\"executablePath\": \"$$(command -v chromium)\", \"args\": $$args}" > $(BUILD)/puppeteer.json
	mmdc -q -p $(BUILD)/puppeteer.json -i docs/PAYROLL-flowchart.mmd -o docs/PAYROLL-flowchart.svg

# The test binary (with the commands it runs) and the README's profiling example, then the suite.
test: configure
	cmake --build $(BUILD) -j $(JOBS) --target ferrowick_tests profile_parse_example
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The test suite once more under the address and undefined-behaviour sanitizers.
sanitize: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFERROWICK_SANITIZE=ON -DFERROWICK_BUILD_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

# Install into a fresh staging prefix, run every installed command there with nothing on the
# loader path, and build and run a small consumer project against the package, also with
# nothing on the loader path.
consumer: commands
	rm -rf $(abspath $(STAGE))
	cmake --install $(BUILD) --prefix $(abspath $(STAGE))
	for command in $(abspath $(STAGE))/bin/*; do \
	  echo "$$command --help"; env -u LD_LIBRARY_PATH "$$command" --help > /dev/null || exit 1; \
	done
	env -u LD_LIBRARY_PATH $(abspath $(STAGE))/bin/ferrowick --version
	env -u LD_LIBRARY_PATH $(abspath $(STAGE))/bin/ferrowick parse examples/PAYROLL.cbl
	@# Only the supported headers are installed.
	! find $(abspath $(STAGE))/include -name internal.h | grep .
	cmake -S tests/consumer -B build/consumer -G Ninja -DCMAKE_PREFIX_PATH=$(abspath $(STAGE))
	cmake --build build/consumer
	env -u LD_LIBRARY_PATH build/consumer/consumer

# Parse the shared COBOL corpus when it is present, its COPY statements expanded from its own
# copybook members, then analyse every program of it; fails only when a parse or an expansion
# breaks down or the analyses cannot run (status 2 or a crash, not parse errors).
CORPUS ?= ../shared/corpus/nist
corpus: commands
	@if [ -d "$(CORPUS)" ]; then \
	  { $(BUILD)/ferrowick corpus $(CORPUS) -I $(CORPUS); status=$$?; [ $$status -le 1 ]; } && \
	  { $(BUILD)/ferrowick analyze -I $(CORPUS) $(CORPUS)/*.CBL > /dev/null 2>&1; status=$$?; \
	    echo "analyze: exit status $$status"; [ $$status -le 1 ]; }; \
	else echo "corpus: $(CORPUS) not present, skipped"; fi

# Without the shared corpus, the benchmarks on its programs are reported as skipped.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target ferrowick_bench
	$(BUILD)/bench/ferrowick_bench

# The fuzz targets (clang with libFuzzer and the sanitizers, in build/fuzz), each run for
# FUZZ_SECONDS on the project's own programs; skipped with a note without libFuzzer.
FUZZ_SECONDS ?= 60
fuzz: deps
	JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf build
