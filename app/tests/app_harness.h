#pragma once

// The one operation harness of the app tests: the application as the hosts build it, in a
// temporary home (settings, logs, plans), with scripted dialogs and a recording shell; operations
// are called through the bridge as the UI calls them. A test file adds only what it reads.

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/documents.h"
#include "tests/support/fakes.h"

namespace cuvelo::app::testing {

struct AppHarness {
  cuvelo::testing::TempDir dir;
  cuvelo::testing::TempFolders folders{dir.path()};
  cuvelo::testing::ScriptedDialogs dialogs;
  cuvelo::testing::RecordingShell shell;
  std::ostringstream out;
  // Plan dates and cue IDs come from here; it stands at 2025-05-01 18:30 UTC until moved.
  cuvelo::testing::FakeClock clock;
  bridge::Bridge bridge{2, 16};
  App app{{bridge, folders, dialogs, shell, out, clock}};

  AppHarness() {
    bridge.events().addUiSink([this](const std::string& name, const bridge::EventBus::Value& v) {
      std::lock_guard lock(events_mutex_);
      events_.push_back(name + (v ? " " + v->dump() : ""));
    });
  }
  ~AppHarness() { app.onShutdown(); }
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  ConfigStore& config() { return app.config(); }
  Logging& logging() { return app.logging(); }

  // Changes the saved settings.
  template <class F>
  void configure(F change) {
    auto loaded = config().load();
    Config settings = loaded ? *loaded : defaultConfig();
    change(settings);
    ASSERT_TRUE(config().save(settings));
  }

  bridge::Reply call(const std::string& name, bridge::json args = bridge::json::array()) {
    return bridge.callNow(name, args);
  }
  bridge::json ok(const std::string& name, bridge::json args = bridge::json::array()) {
    auto r = call(name, std::move(args));
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    return r.result;
  }
  std::string error(const std::string& name, bridge::json args = bridge::json::array()) {
    auto r = call(name, std::move(args));
    EXPECT_FALSE(r.ok) << name << " answered " << r.result.dump();
    return r.error;
  }

  // Events sent to the page since the last call, as "name value".
  std::vector<std::string> takeEvents() {
    std::lock_guard lock(events_mutex_);
    return std::exchange(events_, {});
  }
  // The session log as "CATEGORY message".
  std::vector<std::string> sessionLog() {
    return cuvelo::testing::sessionLogEntries(logging().logPaths()["current"]);
  }
  // The session log lines whose category starts with one of `prefixes`.
  std::vector<std::string> sessionLines(const std::vector<std::string>& prefixes) {
    std::vector<std::string> lines;
    for (auto& line : sessionLog()) {
      for (const auto& prefix : prefixes) {
        if (line.starts_with(prefix)) {
          lines.push_back(line);
          break;
        }
      }
    }
    return lines;
  }

 private:
  std::mutex events_mutex_;
  std::vector<std::string> events_;  // "name value"
};

}  // namespace cuvelo::app::testing
