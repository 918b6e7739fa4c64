# Entry points for people and CI. Every target first installs what is missing.
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
BUILD   ?= build
ASAN    ?= build-asan
WINDIR  ?= build-win
# Seconds each fuzz target runs (make fuzz); FUZZ_TARGETS narrows the run to some of them.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
ARGS    ?=
CMAKE_COMMON = -G Ninja -Wno-dev
# The host trees deal their test files to at least one batch per job.
CMAKE_HOST = -DKORB_BUILD_JOBS=$(JOBS)
# glibc's malloc on transparent huge pages (where the kernel offers them on request): the
# compilers, the linker and the programs of the tests fault in a gigabyte or more each, and
# a page fault costs several microseconds on a virtual machine. clang and lld allocate through
# malloc (the sanitizer build takes about 15 % less time); GCC's own collector does not.
export GLIBC_TUNABLES := $(if $(GLIBC_TUNABLES),$(GLIBC_TUNABLES):)glibc.malloc.hugetlb=1

.PHONY: deps configure build run test test-release build-asan test-asan windows windows-smoke \
        clean bench fuzz fuzz-build fuzz-run

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) $(CMAKE_HOST) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program and what it needs, not the tests.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target korbcli
	@test -x $(BUILD)/korbcli || { echo "korbcli is not built yet"; exit 1; }
	@$(BUILD)/korbcli $(ARGS)

test-release: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The sanitizer tree is clang's (the release tree GCC's, so each checks the code's warnings),
# and holds the libFuzzer targets too: they link the objects its tests link.
$(ASAN)/build.ninja: | deps
	@scripts/install-deps clang libclang-rt-dev
	cmake -S . -B $(ASAN) $(CMAKE_COMMON) $(CMAKE_HOST) -DCMAKE_BUILD_TYPE=Debug -DKORB_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

build-asan: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

test: test-release test-asan

$(WINDIR)/build.ninja: | deps
	cmake -S . -B $(WINDIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

windows: deps $(WINDIR)/build.ninja
	cmake --build $(WINDIR) -j $(JOBS)

# Starts the Windows program under wine64 (installed here when missing) on tests/windows-smoke/cases.
windows-smoke: windows
	@tests/windows-smoke/run $(WINDIR)

# The fuzz targets of the sanitizer tree, without its tests.
fuzz-build: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS) --target korb_fuzz_targets

FUZZ_RUN = scripts/run-fuzz $(ASAN) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz: fuzz-build
	$(FUZZ_RUN)

# The fuzz targets as they are built, without building them first.
fuzz-run:
	$(FUZZ_RUN)

bench: build
	@for b in bench/*.sh; do [ -f "$$b" ] && bash "$$b" $(BUILD); done; true

clean:
	rm -rf $(BUILD) $(ASAN) $(WINDIR)
