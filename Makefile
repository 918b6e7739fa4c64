# Entry points for people and CI. Every target first installs the Debian packages it needs and
# the machine lacks (scripts/install-deps names them by part: the program's, the tests', ...).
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

# CI (.ci/run) names a file in CI_STAGES: the stages of the targets (the builds, the test runs,
# the smoke and fuzz runs) then print their times as they end and add them to it. CI_PRUNE=1
# deletes a tree's object files and precompiled headers once its tests have run (CI needs only
# its programs after that, and the trees built later need the disk room).
CI_STAGES ?=
CI_PRUNE  ?= 0
stage_begin = $(if $(CI_STAGES),@date +%s >$(CI_STAGES).began)
stage_end = $(if $(CI_STAGES),@printf '%-18s %5d s\n' '$(1)' $$(( $$(date +%s) - $$(cat $(CI_STAGES).began) )) \
  >>$(CI_STAGES) && echo "Stage $$(tail -n 1 $(CI_STAGES))")
prune = $(if $(filter 1,$(CI_PRUNE)),find $(1) -type f \( -name '*.o' -o -name '*.obj' -o -name '*.gch' \) -delete)

# configure <tree>,<cmake arguments>: writes the tree's build files when it has none.
configure = @[ -f $(1)/build.ninja ] || { set -x; cmake -S . -B $(1) $(CMAKE_COMMON) $(2); }
# The Release tree holds the tests once their packages are installed: a fresh machine's make
# run and make build install and build the program alone, make test adds the tests to the tree.
# release_tree <ON|OFF>: configures it when it is new, or when the tests are wanted and missing.
release_tree = @if [ ! -f $(BUILD)/build.ninja ] || \
  { [ $(1) = ON ] && ! grep -qx 'KORB_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt; }; then set -x; \
  cmake -S . -B $(BUILD) $(CMAKE_COMMON) $(CMAKE_HOST) -DCMAKE_BUILD_TYPE=Release -DKORB_TESTS=$(1); fi
HAVE_TESTS = $(shell scripts/install-deps --check tests && echo ON || echo OFF)

.PHONY: deps run build test test-release build-asan test-asan windows windows-smoke \
        clean bench fuzz fuzz-build fuzz-run

# Every package the builds and their tests need (the smoke run installs wine itself, and goes
# without it when it cannot). CI runs it after make run and make test, which install their own.
deps:
	$(call stage_begin)
	@scripts/install-deps program tests sanitizer windows
	$(call stage_end,dependencies)

# The program and what it needs, not the tests.
run:
	@scripts/install-deps program
	$(call stage_begin)
	$(call release_tree,OFF)
	cmake --build $(BUILD) -j $(JOBS) --target korbcli
	@$(BUILD)/korbcli $(ARGS)
	$(call stage_end,program run)

# release_build <ON|OFF>: the Release tree, with or without the tests.
define release_build
	$(call stage_begin)
	$(call release_tree,$(1))
	cmake --build $(BUILD) -j $(JOBS)
	$(call stage_end,release build)
endef

build:
	@scripts/install-deps program
	$(call release_build,$(HAVE_TESTS))

test-release:
	@scripts/install-deps tests
	$(call release_build,ON)
	$(call stage_begin)
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(call stage_end,release tests)
	$(call prune,$(BUILD))

# The sanitizer tree is clang's (the release tree GCC's, so each checks the code's warnings),
# and holds the libFuzzer targets too: they link the objects its tests link.
ASAN_TREE = $(call configure,$(ASAN),$(CMAKE_HOST) -DCMAKE_BUILD_TYPE=Debug -DKORB_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

define asan_build
	@scripts/install-deps sanitizer
	$(call stage_begin)
	$(ASAN_TREE)
	cmake --build $(ASAN) -j $(JOBS)
	$(call stage_end,sanitizer build)
endef

build-asan:
	$(asan_build)

test-asan:
	$(asan_build)
	$(call stage_begin)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure
	$(call stage_end,sanitizer tests)
	$(call prune,$(ASAN))

test: test-release test-asan

windows:
	@scripts/install-deps windows
	$(call stage_begin)
	$(call configure,$(WINDIR),-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
	cmake --build $(WINDIR) -j $(JOBS)
	$(call stage_end,Windows build)

# Starts the Windows program under wine64 (installed here when missing) on tests/windows-smoke/cases.
# Pruned, the tree keeps its program: its wine prefix goes with the objects.
windows-smoke: windows
	$(call stage_begin)
	@tests/windows-smoke/run $(WINDIR)
	$(call stage_end,Windows smoke)
	$(if $(filter 1,$(CI_PRUNE)),rm -rf $(WINDIR)/windows-smoke/prefix)
	$(call prune,$(WINDIR))

# The fuzz targets of the sanitizer tree, without its tests.
fuzz-build:
	@scripts/install-deps sanitizer
	$(ASAN_TREE)
	cmake --build $(ASAN) -j $(JOBS) --target korb_fuzz_targets

FUZZ_RUN = scripts/run-fuzz $(ASAN) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz: fuzz-build
	$(FUZZ_RUN)

# The fuzz targets as they are built, without building them first: no package of its own, the
# sanitizer tree's build installed what its programs need.
fuzz-run:
	$(call stage_begin)
	$(FUZZ_RUN)
	$(call stage_end,fuzz run)

bench:
	@scripts/install-deps bench
	$(call release_build,$(HAVE_TESTS))
	@for b in bench/*.sh; do [ -f "$$b" ] && bash "$$b" $(BUILD); done; true

clean:
	rm -rf $(BUILD) $(ASAN) $(WINDIR)
