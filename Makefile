# make run   — install what is missing, build, start Quorel
# make test  — install what is missing, build, run every test (inside a private headless desktop)
BUILD ?= build

.PHONY: setup build run test clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)

run:
	@if [ -z "$$DISPLAY" ]; then echo "Quorel needs an X display, and DISPLAY is not set: start it from a desktop session (or run 'make test', which brings its own headless one)." >&2; exit 1; fi
	@$(MAKE) --no-print-directory build
	@scripts/run-local-services $(BUILD)/src/quorel

test: build
	@BUILD=$(BUILD) scripts/with-desktop scripts/run-tests

clean:
	rm -rf $(BUILD)
