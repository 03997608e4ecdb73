# The front door: `make run` and `make test` are all a newcomer needs.
BUILD := build
FUZZ_BUILD := $(BUILD)/fuzz
CLANG_BUILD := $(BUILD)/clang
SANITIZE_BUILD := $(BUILD)/sanitize
# Warnings are errors; `make WERROR=OFF` builds with a compiler that warns of more.
WERROR := ON
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build clang sanitize test fuzz run bench bench-scale screenshots clean

all: build

deps:
	@bash scripts/ensure-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVERON_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)

# Everything built once more with clang, warnings as errors: the second compiler's warnings.
clang: deps
	@CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVERON_WERROR=$(WERROR) >/dev/null
	@cmake --build $(CLANG_BUILD)

# The whole suite once more, built with clang (its warnings are errors too, so this is also the
# second compiler's build) under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERON_WERROR=$(WERROR) -DTALVERON_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure --timeout 900 -j$(JOBS)

# The include direction check first, as it fails in a moment (ctest also runs it).
test: build
	bash scripts/check-includes.sh
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j$(JOBS)
	@$(MAKE) --no-print-directory sanitize
	@$(MAKE) --no-print-directory fuzz

# The keyboard decoder under libFuzzer, for a bounded time.
fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DTALVERON_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD)
	@mkdir -p $(FUZZ_BUILD)/decoder_corpus
	$(FUZZ_BUILD)/decoder_fuzz -max_total_time=30 -print_final_stats=1 $(FUZZ_BUILD)/decoder_corpus tests/fuzz/decoder_seeds

# Fills demo/ from the bundled data the first time, then starts the program there. Needs only
# what the two programs need, and builds only them.
run:
	@bash scripts/ensure-deps.sh program
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVERON_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) --target talveron talveron-db
	@bash scripts/make-demo.sh $(BUILD) demo
	@cd demo && ../$(BUILD)/talveron

bench: build
	$(BUILD)/talveron-bench
	bash bench/import-vs-sqlite.sh $(BUILD)
	bash bench/idle-cpu.sh $(BUILD)

# Time and peak memory of talveron-db's bulk commands at 2 and 10 million records.
bench-scale: build
	bash bench/bulk-at-scale.sh $(BUILD)

# The README's screenshots, drawn anew from the program's own frames (a test checks that the
# committed ones are up to date).
screenshots: build
	@rm -f docs/screenshots/*.svg
	$(BUILD)/talveron-screenshots sample docs/screenshots

clean:
	rm -rf $(BUILD)
