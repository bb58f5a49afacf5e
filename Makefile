# The two commands: `make run` and `make test`. Everything else is detail.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS  ?= 12000
MUSIC_FUZZ_RUNS ?= 200000
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# clang-14's sanitizer runtimes predate kernels that randomise mmap addresses with more bits
# and can abort at start there; run them with address randomisation off where that is allowed.
NO_ASLR    := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)

.PHONY: run test configure build programs deps deps-run asan-test tsan-test fuzz-test clean format package

run: deps-run programs
	./$(BUILD)/src/gui/korrinmusic

test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) asan-test
	$(MAKE) tsan-test
	$(MAKE) fuzz-test

deps:
	scripts/install-deps

deps-run:
	scripts/install-deps --run

configure:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the two programs, without the tests and benchmarks: what `make run` needs.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target korrinmusic korrinmusic-cli

# The Debian package: $(BUILD)/korrinmusic_VERSION_ARCH.deb
package: deps build
	cmake --build $(BUILD) --target package

# The core and its tests again, under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++-14 -DKORRIN_CORE_ONLY=ON -DKORRIN_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    $(NO_ASLR) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The playback threads under ThreadSanitizer, on the Qt-free core with a recording output.
tsan-test:
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++-14 -DKORRIN_CORE_ONLY=ON -DKORRIN_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target core_playback_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    $(NO_ASLR) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -L playback

# The fuzz targets (MIDI files, music strings) for a fixed number of runs under ASan and UBSan,
# from generated seeds.
fuzz-test:
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++-14 -DKORRIN_CORE_ONLY=ON -DKORRIN_FUZZ=ON \
	    -DKORRIN_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target smf_fuzzer music_fuzzer melody_fuzzer
	rm -rf $(FUZZ_BUILD)/smf-seeds $(FUZZ_BUILD)/smf-corpus
	rm -rf $(FUZZ_BUILD)/music-seeds $(FUZZ_BUILD)/music-corpus
	fuzz/make_smf_seeds.sh $(FUZZ_BUILD)/smf-seeds
	fuzz/make_music_seeds.sh $(FUZZ_BUILD)/music-seeds
	mkdir -p $(FUZZ_BUILD)/smf-corpus $(FUZZ_BUILD)/music-corpus
	$(NO_ASLR) $(FUZZ_BUILD)/fuzz/smf_fuzzer -runs=$(FUZZ_RUNS) -seed=1 -max_len=4096 -timeout=20 \
	    $(FUZZ_BUILD)/smf-corpus $(FUZZ_BUILD)/smf-seeds
	$(NO_ASLR) $(FUZZ_BUILD)/fuzz/music_fuzzer -runs=$(MUSIC_FUZZ_RUNS) -seed=1 -max_len=4096 \
	    -timeout=20 $(FUZZ_BUILD)/music-corpus $(FUZZ_BUILD)/music-seeds
	rm -rf $(FUZZ_BUILD)/melody-corpus && mkdir -p $(FUZZ_BUILD)/melody-corpus
	printf '#korrinmusic 1 tempo=130 instrument=1 source=a%%20b\r\nO4 4C\343\203\211' \
	    >$(FUZZ_BUILD)/melody-corpus/seed
	$(NO_ASLR) $(FUZZ_BUILD)/fuzz/melody_fuzzer -runs=$(MUSIC_FUZZ_RUNS) -seed=1 -max_len=4096 \
	    -timeout=20 $(FUZZ_BUILD)/melody-corpus

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
