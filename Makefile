# Thin wrapper over CMake for developers and sysops. Plain `make` and
# `make install` only check that the build's packages are there; `make deps`
# installs them and what the tests need, and `make check`, `make demo`,
# `make bench` and `make fuzz` run it first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX     ?= /usr/local
# A PREFIX given on the command line or in the environment is the one the
# build is configured for (the programs name the example settings under it);
# without one, an existing build keeps the prefix it was configured for.
PREFIX_GIVEN := $(filter command line environment override,$(origin PREFIX))
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in the developers' builds (WERROR=OFF to build anyway).
WERROR     ?= ON
CMAKE_GEN  := -G Ninja

.PHONY: all need deps configure check check-fast check-normal check-asan demo install uninstall bench fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

need:
	@sh scripts/deps.sh --check

deps:
	@sh scripts/deps.sh

# Configures BUILD once, and again when WERROR or a given PREFIX changed.
configure: need
	@prefix=$$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' $(BUILD)/CMakeCache.txt 2>/dev/null); \
	want='$(PREFIX)'; \
	if [ -z '$(PREFIX_GIVEN)' ] && [ -n "$$prefix" ]; then want=$$prefix; fi; \
	if [ ! -f $(BUILD)/build.ninja ] || ! grep -q '^KALDORNS_WERROR:BOOL=$(WERROR)$$' $(BUILD)/CMakeCache.txt \
	   || [ "$$prefix" != "$$want" ]; then \
	  cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_INSTALL_PREFIX="$$want" -DKALDORNS_WERROR=$(WERROR); \
	fi

check: deps check-normal check-asan

# The edit-compile-test loop: the normal build, and every test but the slow
# few (the package build, configuring a second build, the kill sweeps, the
# browser, the demo, make install and a timed stop), each of which takes
# seconds to a minute; make check still runs them all, in both builds.
SLOW_TESTS ?= Packaging\.|Build\.|KillSweep\.|Chromium|Demo\.|MakeInstall\.|MakeUninstall\.|SysopE2E\.AStop
check-fast: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '$(SLOW_TESTS)'

check-normal: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check-asan: deps
	@if [ ! -f $(ASAN_BUILD)/build.ninja ] || ! grep -q '^KALDORNS_WERROR:BOOL=$(WERROR)$$' $(ASAN_BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DKALDORNS_SANITIZE=ON -DKALDORNS_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DKALDORNS_WERROR=$(WERROR); \
	fi
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Only the programs the demonstration runs (its draws and clock are fixed).
demo: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target kaldorns kaldinst kaldunin kaldrset twverse
	@sh scripts/demo.sh $(BUILD)/bin

# Builds only what it installs (the programs; the manual pages and documents
# are installed as they are in the tree), not the tests, under the prefix the
# build is configured for (PREFIX=... configures it again when it differs).
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)
	@sh scripts/uninstall.sh --record $(BUILD) "$(DESTDIR)"

# Removes what make install put under the same DESTDIR, and says what.
uninstall:
	@sh scripts/uninstall.sh $(BUILD) "$(DESTDIR)"

bench: deps all
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

# libFuzzer targets (clang), each run for FUZZ_SECONDS, all at once.
fuzz: deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDORNS_FUZZ=ON -DKALDORNS_TESTS=OFF -DKALDORNS_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The builds, and what dpkg-buildpackage leaves in the tree.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) obj-*-linux-gnu* debian/.debhelper debian/kaldorns debian/files \
	  debian/debhelper-build-stamp debian/*.substvars debian/*.debhelper.log
