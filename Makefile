# Short forms of the CMake build. `make run` builds and converts the bundled
# sprite; `make test` builds and runs every test; `make package` builds the
# Debian package.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
WINDOWS_BUILD ?= build-windows

# The sanitizer switch is kept apart from CMAKE_FLAGS: a CMAKE_FLAGS given on
# make's command line replaces the variable, and must not drop the sanitizers.
# SANITIZE=1 comes after CMAKE_FLAGS and wins; otherwise a build folder that
# was sanitized before is switched back, unless CMAKE_FLAGS asks for it.
ifeq ($(SANITIZE),1)
SANITIZE_AFTER := -DBITLOOM_SANITIZE=ON
BUILD_TYPE = Debug
else
SANITIZE_BEFORE := -DBITLOOM_SANITIZE=OFF
endif

.PHONY: all build run test install package bench clean windows windows-test

all: run

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(SANITIZE_BEFORE) $(CMAKE_FLAGS) $(SANITIZE_AFTER)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bitloom -ostd -otxt -mask=mb examples/sprite.png

# Without GoogleTest the build has no tests: one line says what to install.
test: build
	@if [ -f $(BUILD)/tests-not-built.txt ]; then cat $(BUILD)/tests-not-built.txt; exit 1; fi
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)

bench:
	python3 bench/run.py
	python3 bench/quality.py

# bitloom.exe for 64-bit Windows, cross-built with MinGW-w64; windows-test also
# runs the tests under wine. The dependencies are fetched and built into
# $(WINDOWS_BUILD)/deps on first use.
windows:
	JOBS=$(JOBS) BUILD_TYPE=$(BUILD_TYPE) CMAKE_FLAGS="$(CMAKE_FLAGS)" tools/windows/build.sh $(WINDOWS_BUILD)

windows-test:
	JOBS=$(JOBS) BUILD_TYPE=$(BUILD_TYPE) CMAKE_FLAGS="$(CMAKE_FLAGS)" tools/windows/build.sh $(WINDOWS_BUILD) test
