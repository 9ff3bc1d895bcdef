# make run   — install what is missing, build, start Quorel
# make test  — install what is missing, build, run every test
BUILD ?= build

.PHONY: setup build run test clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)

run: build
	@if [ -z "$$DISPLAY" ]; then echo "Quorel needs an X display: DISPLAY is not set." >&2; exit 1; fi
	@$(BUILD)/src/quorel

test: build
	@scripts/with-desktop scripts/run-tests

clean:
	rm -rf $(BUILD) frontend/dist
