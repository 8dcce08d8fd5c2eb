# Short forms of the CMake build. `make run` builds and converts the bundled
# sprite; `make test` builds and runs every test; `make package` builds the
# Debian package.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

ifeq ($(SANITIZE),1)
CMAKE_FLAGS += -DBITLOOM_SANITIZE=ON
BUILD_TYPE = Debug
endif

.PHONY: all build run test install package bench clean

all: run

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bitloom -ostd -otxt -mask=mb examples/sprite.png

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)

bench:
	python3 bench/run.py
