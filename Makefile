# The front door: `make run` and `make test` are all a newcomer needs.
BUILD := build
FUZZ_BUILD := $(BUILD)/fuzz
CLANG_BUILD := $(BUILD)/clang
SANITIZE_BUILD := $(BUILD)/sanitize
# Warnings are errors; `make WERROR=OFF` builds with a compiler that warns of more.
WERROR := ON
JOBS := $(shell nproc 2>/dev/null || echo 2)
# ctest runs four tests per processor: the end-to-end tests spend most of their time waiting for
# the program in tmux, which would leave the processors idle at one test each. Every test has a
# timeout of its own (tests/timeouts.cmake).
TEST_JOBS := $(shell expr $(JOBS) \* 4)
# What ninja is told while it builds: under `make test`, --quiet where ninja takes it (1.11 and
# later), so that its output is what went wrong, not a line per file; elsewhere nothing.
NINJA_QUIET := $(shell ninja --version 2>/dev/null | awk -F. '$$1 > 1 || ($$1 == 1 && $$2 >= 11) { print "--quiet" }')
BUILD_FLAGS :=
# Seconds each fuzz target runs: `make fuzz` runs them long, `make test` briefly.
FUZZ_TIME := 300
TEST_FUZZ_TIME := 30

.PHONY: all deps build clang sanitize test fuzz fuzz-build run bench bench-scale screenshots format tidy clean

all: build

deps:
	@bash scripts/ensure-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVERON_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -- $(BUILD_FLAGS)

# Everything built once more with clang, warnings as errors: the second compiler's warnings.
clang: deps
	@CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVERON_WERROR=$(WERROR) >/dev/null
	@cmake --build $(CLANG_BUILD)

# The whole suite once more, built with clang (its warnings are errors too, so this is also the
# second compiler's build) under AddressSanitizer and UndefinedBehaviorSanitizer; at -O1 with
# line tables only, which keeps the build quick and the reports readable, and without the
# benchmarks.
sanitize: deps
	@CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	  -DTALVERON_WERROR=$(WERROR) -DTALVERON_SANITIZE=ON -DTALVERON_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -- $(BUILD_FLAGS)
	bash scripts/run-ctest.sh $(SANITIZE_BUILD) -j$(TEST_JOBS)

# The include direction check first, as it fails in a moment (ctest also runs it). Each ctest run
# shows the tests that did not pass and the totals, its whole log in the build directory. The
# fuzz targets' output goes to a log (its end is shown when one fails); the last line is the
# verdict: the tests passed in both builds, and the executions each fuzz target ran.
test: BUILD_FLAGS := $(NINJA_QUIET)
test: build
	bash scripts/check-includes.sh
	bash scripts/check-format.sh
	bash scripts/run-ctest.sh $(BUILD) -j$(TEST_JOBS)
	@$(MAKE) --no-print-directory sanitize BUILD_FLAGS=$(BUILD_FLAGS)
	@mkdir -p $(FUZZ_BUILD)
	@echo "fuzz targets, $(TEST_FUZZ_TIME) s each: output in $(FUZZ_BUILD)/fuzz.log"
	@$(MAKE) --no-print-directory fuzz FUZZ_TIME=$(TEST_FUZZ_TIME) >$(FUZZ_BUILD)/fuzz.log 2>&1 || \
	  { tail -n 60 $(FUZZ_BUILD)/fuzz.log; exit 1; }
	@bash scripts/test-verdict.sh $(BUILD)/ctest.log $(SANITIZE_BUILD)/ctest.log $(FUZZ_BUILD)/fuzz.log

# Each libFuzzer target for FUZZ_TIME seconds, from its seeds and the corpus of earlier runs;
# the final stats give its executions. -max_len bounds an input (CSV text, or edits of a file
# set); an input that runs 10 seconds counts as a hang.
fuzz: fuzz-build
	$(call run_fuzz,decoder)
	$(call run_fuzz,csv,-max_len=4096)
	$(call run_fuzz,file_layer,-max_len=512)

fuzz-build: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DTALVERON_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -- $(BUILD_FLAGS)

# $(call run_fuzz,NAME,OPTIONS): NAME_fuzz with tests/fuzz/NAME_seeds.
define run_fuzz
	@mkdir -p $(FUZZ_BUILD)/$(1)_corpus
	$(FUZZ_BUILD)/$(1)_fuzz -max_total_time=$(FUZZ_TIME) -timeout=10 $(2) -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/$(1)- $(FUZZ_BUILD)/$(1)_corpus tests/fuzz/$(1)_seeds
endef

# Fills demo/ from the bundled data the first time, then starts the program there. Needs only
# what the two programs need, and builds only them.
run:
	@bash scripts/ensure-deps.sh program
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVERON_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) --target talveron talveron-db
	@bash scripts/make-demo.sh $(BUILD) demo
	@cd demo && ../$(BUILD)/talveron

# Ours against SQLite and against the floors, at the bundled data's size, 1 and 10 million
# records, with the goals in one table at the end (bench/run-all.sh; some three minutes).
bench: build
	bash bench/run-all.sh $(BUILD)

# Time and peak memory of talveron-db's bulk commands, and of the program browsing and editing,
# at 1 and 10 million records.
bench-scale: build
	bash bench/bulk-at-scale.sh $(BUILD)

# The README's screenshots, drawn anew from the program's own frames (a test checks that the
# committed ones are up to date).
screenshots: build
	@rm -f docs/screenshots/*.svg
	$(BUILD)/talveron-screenshots sample docs/screenshots

# clang-tidy's bug and performance checks (.clang-tidy) over the program, tools and benchmarks.
tidy: deps
	bash scripts/tidy.sh

# Every C++ file rewritten as .clang-format says (make test fails while one differs).
format:
	bash scripts/check-format.sh --fix

clean:
	rm -rf $(BUILD)
