/*
 * Runs the state and web operations on one bridge, so that a test calls them by name and compares
 * the reply with what was logged. A call enters through `callNow`, the operations take their
 * configuration from `MemorySettings` and write to `RecordingLog`, and the test then reads the
 * recorded lines and entries. Settings and log hold a mutex each and hand out copies, so a test
 * may look at them while another thread is using them. Edits made between calls go to the same
 * settings object that was given to the operations at construction.
 */
#pragma once

// The vMix operations as the UI calls them, over a bridge of their own: settings held in memory
// (a test edits them, or makes every read fail), the logs recorded, a temporary home for the mock
// folder, scripted dialogs and a clock that stands still.

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/bridge.h"
#include "tests/support/fakes.h"
#include "vmix/log_sink.h"
#include "vmix/operations.h"
#include "vmix/settings.h"

namespace cuvelo::vmix::testing {

struct AllSettings {
  InstanceSettings main;
  InstanceSettings ads;
  LetVizSettings letviz;
};

class MemorySettings final : public SettingsReader {
 public:
  // Every later read fails with `message`, as an unreadable settings file does.
  void breakWith(std::string message) {
    // There is no way back: once the message is set, the object stays unreadable for the rest of
    // the test.
    std::lock_guard lock(mutex_);
    broken_ = std::move(message);
  }
  template <class F>
  void edit(F change) {
    // `change` runs with the mutex held, and the mutex is not recursive, so the callback must not
    // call back into this object.
    std::lock_guard lock(mutex_);
    change(settings_);
  }
  AllSettings current() const {
    std::lock_guard lock(mutex_);
    return settings_;
  }

  Result<InstanceSettings> instance(const std::string& target) override {
    std::lock_guard lock(mutex_);
    if (broken_) return fail(*broken_);
    return pick(target);
  }
  BothInstances instancesOrFallback() override {
    std::lock_guard lock(mutex_);
    // The return type has no room for an error, so unreadable settings show up here as two default
    // instances.
    if (broken_) return {};
    return {settings_.main, settings_.ads};
  }
  Result<LetVizSettings> letViz() override {
    std::lock_guard lock(mutex_);
    if (broken_) return fail(*broken_);
    return settings_.letviz;
  }
  Result<> changeInstance(const std::string& target,
                          const std::function<void(InstanceSettings&)>& change) override {
    std::lock_guard lock(mutex_);
    if (broken_) return fail(*broken_);
    // Works on the stored object in place. When the settings are broken the callback is not run at
    // all.
    change(pick(target));
    return {};
  }

 private:
  // Needs the mutex held by the caller. Any target other than "main" selects `ads`, a misspelt one
  // included.
  InstanceSettings& pick(const std::string& target) {
    return target == "main" ? settings_.main : settings_.ads;
  }

  mutable std::mutex mutex_;
  std::optional<std::string> broken_;
  AllSettings settings_;
};

// Session log lines as "CATEGORY message", command records as "<type> <command> <params> ok|failed
// <response>", list entries as JSON.
class RecordingLog final : public LogSink {
 public:
  void line(const std::string& category, const std::string& message) override {
    add(lines_, category + " " + message);
  }
  void trace(const std::string& category, const std::string& message) override {
    // Goes to the same list as `line` and `command`, so tests can check the order across all
    // three.
    add(lines_, category + " " + message);
  }
  void command(const std::string& type, const std::string& command, const CommandParams& params,
               bool success, const std::string& response) override {
    const std::string pairs = params.empty() ? "none" : pairsText(params);
    add(lines_, type + " " + command + " " + pairs + (success ? " ok " : " failed ") + response);
  }
  void listEntry(const std::string& type, const std::string& command,
                 const std::string& params_text, bool success,
                 const std::string& response) override {
    // Entries have their own vector, which `add` cannot take, but share its mutex.
    std::lock_guard lock(mutex_);
    entries_.push_back({{"vmix_type", type},
                        {"command", command},
                        {"params", params_text},
                        {"success", success},
                        {"response", response}});
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<nlohmann::json> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  void add(std::vector<std::string>& to, std::string text) {
    std::lock_guard lock(mutex_);
    to.push_back(std::move(text));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<nlohmann::json> entries_;
};

// Member order matters: `folders` is built from `dir`, and `bridge` comes last so that it is
// destroyed before the objects its operations use.
struct OperationsHarness {
  cuvelo::testing::TempDir dir;
  cuvelo::testing::TempFolders folders{dir.path()};
  cuvelo::testing::ScriptedDialogs dialogs;
  cuvelo::testing::FakeClock clock;
  MemorySettings settings;
  RecordingLog log;
  bridge::Bridge bridge{2, 16};

  OperationsHarness() {
    registerStateOperations(bridge, {settings, log, dialogs, folders, clock, nullptr});
    registerWebOperations(bridge, settings, log);
  }

  template <class F>
  void configure(F change) {
    settings.edit(change);
  }

  bridge::Reply call(const std::string& name, bridge::json args = bridge::json::array()) {
    return bridge.callNow(name, args);
  }
  bridge::json ok(const std::string& name, bridge::json args = bridge::json::array()) {
    auto r = call(name, std::move(args));
    // An EXPECT, since gtest's ASSERT macros need a function returning void. A failed call is
    // reported and the test goes on with whatever `result` holds.
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    return r.result;
  }
  std::string error(const std::string& name, bridge::json args = bridge::json::array()) {
    auto r = call(name, std::move(args));
    EXPECT_FALSE(r.ok) << name << " answered " << r.result.dump();
    return r.error;
  }
  // The session log lines whose category starts with one of `prefixes`.
  std::vector<std::string> linesOf(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> picked;
    for (auto& line : log.lines()) {
      for (const auto& prefix : prefixes) {
        // A prefix matches longer categories too: "LEDVIZ" picks "LEDVIZ_TRY Command: /play".
        if (line.starts_with(prefix)) {
          picked.push_back(line);
          // Keeps a line that matches two prefixes from being picked twice.
          break;
        }
      }
    }
    return picked;
  }
};

}  // namespace cuvelo::vmix::testing
