# make run:  install what is missing, build, start Lumivo against the box simulator
# make test: install what is missing, build with sanitizers, run every test
#            (on a virtual X server with a window manager, for the on-screen tests)
# make bench: build and run the benchmarks
# make install PREFIX=...: build and install for the desktop (default /usr/local), stripped
# make build: build everything, tests and benchmarks included, in build/
# make run, make install and make bench build only what they start or install.

BUILD      := build
TEST_BUILD := build/test
JOBS       := $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: all deps configure build program install run test test-build bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD)

# The program and its plug-ins.
program: configure
	@cmake --build $(BUILD) --target lumivo_program

install: program
	@cmake --install $(BUILD) --prefix $(PREFIX) --strip

run: configure
	@cmake --build $(BUILD) --target lumivo_run
	@scripts/run.sh $(BUILD)

test-build: deps
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIVO_SANITIZE=ON -DLUMIVO_BENCH=OFF >/dev/null
	@cmake --build $(TEST_BUILD)

test: test-build
	@cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  xvfb-run -a -s "-screen 0 1280x720x24 -r" $(CURDIR)/scripts/x-session.sh \
	  ctest --output-on-failure -j$(JOBS)

bench: configure
	@cmake --build $(BUILD) --target lumivo_benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD)
