# The two set-up commands of the README:
#   make run    install what is missing, build, start the app
#   make test   install what is missing, build, run every test
SHELL := /bin/bash
BUILD ?= build
PORT ?= 0
export CUVELO_SOURCE_DIR := $(CURDIR)

.PHONY: run test deps ui backend build test-cpp test-ui test-e2e lint clean

run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  exec ./$(BUILD)/cuvelo; \
	else \
	  echo "No display found: starting the browser host on 127.0.0.1."; \
	  exec ./$(BUILD)/cuvelo --serve --port $(PORT); \
	fi

deps:
	@tools/setup/ensure-deps.sh

ui: deps
	npm run build

backend: ui
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

build: backend

# Every suite runs even when an earlier one failed; the exit code reports any failure.
test: build
	@status=0; \
	echo "== lint (eslint, prettier) =="; \
	npm run --silent lint && npm run --silent format:check || { status=1; lint=failed; }; \
	echo "== C++ tests and window smoke test (ctest) =="; \
	(cd $(BUILD) && ctest --output-on-failure -j2 --timeout 300) || { status=1; cpp=failed; }; \
	echo "== UI tests (vitest) =="; \
	npm test || { status=1; ui=failed; }; \
	echo "== end-to-end tests (playwright, chromium) =="; \
	npm run test:e2e || { status=1; e2e=failed; }; \
	echo; \
	echo "== summary =="; \
	echo "lint:        $${lint:-passed}"; \
	echo "C++ (ctest): $${cpp:-passed}"; \
	echo "UI (vitest): $${ui:-passed}"; \
	echo "end-to-end:  $${e2e:-passed}"; \
	exit $$status

clean:
	rm -rf $(BUILD) frontend/dist
