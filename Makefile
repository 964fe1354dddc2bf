# The two set-up commands are `make run` and `make test`; `make bench`, `make soak` and
# `make fuzz` are for maintainers.
JOBS ?= $(shell nproc)
BUILD ?= build
FUZZ_SECONDS ?= 60
# How long `make soak` plays the sample game in a loop.
MINUTES ?= 60
# Optional data directory for `make run` (the game's own files); without it the sample game runs.
DATA ?=

.PHONY: all deps run test tsan bench soak fuzz clean

all: test

deps:
	@scripts/install-deps.sh

$(BUILD)/release/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DGKESO_TESTS=OFF -DGKESO_BENCH=ON

# Without DATA it builds the sample game's data directory and plays it.
run: deps $(BUILD)/release/CMakeCache.txt
ifneq ($(DATA),)
	@scripts/run-game.sh --check "$(DATA)"
	cmake --build $(BUILD)/release -j$(JOBS) --target gkeso
	scripts/run-game.sh $(BUILD)/release/program/gkeso "$(DATA)"
else
	cmake --build $(BUILD)/release -j$(JOBS) --target gkeso demo_game
	scripts/run-game.sh $(BUILD)/release/program/gkeso $(BUILD)/release/demo/game
endif

test: deps
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DGKESO_SANITIZE=ON -DGKESO_BENCH=OFF -DGKESO_WERROR=ON
	cmake --build $(BUILD)/asan -j$(JOBS)
	scripts/run-tests.sh $(BUILD)/asan

# The sound library's tests (its stream and fade threads) and the movie's (its sound thread)
# under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DGKESO_TSAN=ON -DGKESO_BENCH=OFF
	cmake --build $(BUILD)/tsan -j$(JOBS) --target test_sound test_platform test_presentation
	scripts/run-tsan.sh $(BUILD)/tsan

bench: deps $(BUILD)/release/CMakeCache.txt
	cmake --build $(BUILD)/release -j$(JOBS)
	scripts/run-bench.sh $(BUILD)/release

# The sample game played in a loop under a private X server for $(MINUTES) minutes; fails
# when its memory grows or its open descriptors change from one loop to the next.
soak: deps $(BUILD)/release/CMakeCache.txt
	cmake --build $(BUILD)/release -j$(JOBS) --target soak
	ALSOFT_DRIVERS=null $(BUILD)/release/bench/soak $(MINUTES)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGKESO_FUZZ=ON -DGKESO_CP932=OFF -DGKESO_BENCH=OFF
	cmake --build $(BUILD)/fuzz -j$(JOBS)
	scripts/run-fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
