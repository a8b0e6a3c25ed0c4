# The two set-up commands of the README:
#   make run    install what is missing, build, start the app
#   make test   install what is missing, build, run every test
SHELL := /bin/bash
BUILD ?= build
PORT ?= 0
export CUVELO_SOURCE_DIR := $(CURDIR)

.PHONY: run test deps ui backend build test-cpp test-ui test-e2e lint clean fuzz sanitize sanitize-asan sanitize-tsan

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
	echo "== lint (eslint, prettier, tsc --noEmit, clang-format) =="; \
	$(MAKE) --no-print-directory lint || { status=1; lint=failed; }; \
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

# Each check runs even when an earlier one failed.
lint: deps
	@status=0; \
	npm run --silent lint || status=1; \
	npm run --silent format:check || status=1; \
	npm run --silent typecheck || status=1; \
	tools/lint/check-cpp-format.sh || status=1; \
	exit $$status

# The fuzz targets under libFuzzer with ASan and UBSan, each for FUZZ_SECONDS on a copy of its
# stored inputs; findings land in build-fuzz/findings/<target>/. Needs clang 16: Debian 12's
# clang 14 cannot compile libstdc++'s <expected>. libstdc++ 12 hides std::expected unless
# __cpp_concepts is 202002; clang 16 implements what it needs (conditionally trivial special
# members) but still reports 201907, so the fuzz build states the newer value.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= plan_yaml config_yaml vmix_state acts_lines acts_snapshot bridge_args
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
              -fno-omit-frame-pointer -U__cpp_concepts -D__cpp_concepts=202002L

fuzz:
	@tools/setup/ensure-deps.sh --fuzz
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUVELO_FUZZ=ON -DCUVELO_BUILD_TESTS=OFF \
	  -DCUVELO_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
	cmake --build $(FUZZ_BUILD) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The C++ tests under gcc's sanitizers: all of them with ASan and UBSan (but the window smoke
# test, see the README), the threaded parts with TSan.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= bridge_tests app_tests vmix_tests net_tests hosts_tests
TSAN_REGEX ?= ^(EventBus|Bridge|ActsFeed|VmixActsOperations|PlaybackMonitor|PlaybackMonitorWiring|BrowserHost|HttpServer|Startup|Shutdown|Quit|QuitDialogs|SecondStart|StayAwake|ConfigSave|LoggingOperations|HttpClient|TcpStream|UdpSocket)\.
# Run alone, these tests' first two requests enter Debian's cpp-httplib (a shared library built
# without TSan) on two connection threads at once; the one-time set-up of a static inside the
# library then reads as a race, because TSan cannot see the guard's inline fast path. Run in one
# process after another test of the server (the static already set up) they are clean, so they run
# there, after ctest.
TSAN_ALONE_RACY := HttpServer.SlowClientsNeitherDelayRequestsNorStayForever \
                   HttpServer.ConnectionsThatTrickleAreCutAndLeaveRoomForProvenOnes
TSAN_EXCLUDE ?= ^($(subst $(eval) ,|,$(subst .,\.,$(TSAN_ALONE_RACY))))$$
# gtest runs the tests of a filter in the order the file defines them: the warm-up comes first there.
TSAN_WARM_UP := HttpServer.TheAdmissionCheckAndTheBodyLimitRunBeforeTheBody
# gcc 12 reports uninitialized reads inside libstdc++'s <regex> once ASan instruments it
# (false positives of -Wmaybe-uninitialized under sanitizers); -Werror would stop the build.
SANITIZE_WARN := -Wno-maybe-uninitialized
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
                TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

sanitize: sanitize-asan sanitize-tsan

sanitize-asan: ui
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUVELO_BUILD_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined $(SANITIZE_WARN)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j2 --timeout 600 \
	  -E 'process\.desktop_window_smoke'

sanitize-tsan: ui
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake -S . -B $(TSAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUVELO_BUILD_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=thread $(SANITIZE_WARN)" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread"
	cmake --build $(TSAN_BUILD) --target vmix-sim $(TSAN_TESTS)
	cd $(TSAN_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j2 --timeout 600 \
	  -R '$(TSAN_REGEX)' -E '$(TSAN_EXCLUDE)'
	cd $(TSAN_BUILD) && $(SANITIZE_ENV) ./net/net_tests \
	  --gtest_filter='$(subst $(eval) ,:,$(strip $(TSAN_WARM_UP) $(TSAN_ALONE_RACY)))'

clean:
	rm -rf $(BUILD) frontend/dist
