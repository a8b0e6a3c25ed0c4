#include "vmix/playback_monitor.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>
#include <utility>

#include "core/text.h"
#include "core/utf8.h"
#include "net/http_client.h"

namespace cuvelo::vmix {
namespace {

using Clock = std::chrono::steady_clock;

std::optional<int64_t> integer(std::string_view text) {
  text = core::trim(text, " \t\r\n");
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string playbackInputName(std::string_view title, std::string_view short_title) {
  if (short_title.empty() || short_title == title) return std::string(title);
  // Only a title that really begins with "<short title> - " loses it. vMix also writes short
  // titles that are no prefix (a replay's second camera: "1080p50-vmix24 - B", short title
  // "Replay"); cutting as many bytes from those would log a fragment ("24 - B") or split a
  // UTF-8 character.
  const size_t prefix = short_title.size() + 3;
  if (title.size() < prefix || !title.starts_with(short_title) ||
      title.substr(short_title.size(), 3) != " - ") {
    return std::string(title);
  }
  return std::string(title.substr(prefix));
}

std::optional<std::string> programInputName(std::string_view document) {
  pugi::xml_document doc;
  if (!doc.load_buffer(document.data(), document.size())) return std::nullopt;
  const pugi::xml_node vmix = doc.child("vmix");
  if (!vmix) return std::nullopt;
  const int64_t active = integer(vmix.child_value("active")).value_or(0);
  for (const pugi::xml_node input : vmix.child("inputs").children("input")) {
    if (integer(input.attribute("number").as_string()) != active) continue;
    return playbackInputName(input.attribute("title").as_string(),
                             input.attribute("shortTitle").as_string());
  }
  return std::string();
}

PlaybackMonitor::PlaybackMonitor(StateUrl state_url, Write write, std::chrono::milliseconds period,
                                 FeedProgram feed_program)
    : state_url_(std::move(state_url)),
      write_(std::move(write)),
      period_(period),
      feed_program_(std::move(feed_program)) {}

PlaybackMonitor::~PlaybackMonitor() {
  stop();
}

void PlaybackMonitor::start() {
  std::lock_guard control(control_mutex_);
  {
    std::lock_guard lock(loop_mutex_);
    if (running_) return;
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(last_active_mutex_);
    last_active_.clear();
  }
  {
    std::lock_guard lock(loop_mutex_);
    running_ = true;
    stop_requested_ = false;
    woken_ = false;
  }
  thread_ = std::thread([this] { loop(); });
}

void PlaybackMonitor::stop() {
  std::lock_guard control(control_mutex_);
  {
    std::lock_guard lock(loop_mutex_);
    stop_requested_ = true;
  }
  loop_cv_.notify_all();
  // The loop takes the request when it waits for its next tick, so a poll under way ends first.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(loop_mutex_);
  running_ = false;
}

bool PlaybackMonitor::running() const {
  std::lock_guard lock(loop_mutex_);
  return running_;
}

std::string PlaybackMonitor::lastActive() const {
  std::lock_guard lock(last_active_mutex_);
  return last_active_;
}

void PlaybackMonitor::wake() {
  {
    std::lock_guard lock(loop_mutex_);
    if (!running_) return;
    woken_ = true;
  }
  loop_cv_.notify_all();
}

void PlaybackMonitor::loop() {
  auto next = Clock::now() + period_;
  while (true) {
    bool woken = false;
    {
      std::unique_lock lock(loop_mutex_);
      loop_cv_.wait_until(lock, next, [this] { return stop_requested_ || woken_; });
      if (stop_requested_) return;
      woken = std::exchange(woken_, false) && Clock::now() < next;
    }
    // An exception must not leave this thread (it would end the program); the next tick tries
    // again.
    try {
      // A look out of turn reads the feed only: a feed of another instance must not turn
      // into polls every 80 ms.
      if (!woken) {
        checkVmixActiveInput();
      } else if (auto followed = feed_program_ ? feed_program_() : std::nullopt) {
        logProgram(std::move(*followed));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "PLAYBACK check of the active input failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "PLAYBACK check of the active input failed\n");
    }
    // Like a ticker: the next tick keeps the schedule; after a slow poll it comes at once. A
    // look out of turn leaves the schedule alone.
    if (woken) continue;
    next += period_;
    if (const auto now = Clock::now(); next < now) next = now;
  }
}

void PlaybackMonitor::checkVmixActiveInput() {
  if (auto followed = feed_program_ ? feed_program_() : std::nullopt) {
    logProgram(std::move(*followed));
    return;
  }
  // Mock mode is not consulted: the playback log records what the real vMix put on air.
  const auto url = state_url_ ? state_url_() : std::nullopt;
  if (!url) return;
  const auto answer = net::httpGet(*url, kRequestTimeout);
  if (!answer || answer->status != 200) return;
  auto name = programInputName(answer->body);
  if (!name) return;
  core::makeValidUtf8(*name);  // a title is vMix's bytes; the log is read back as text
  logProgram(std::move(*name));
}

void PlaybackMonitor::logProgram(std::string name) {
  if (name.empty()) return;
  {
    std::lock_guard lock(last_active_mutex_);
    if (name == last_active_) return;
    last_active_ = name;
  }
  if (write_) write_(name);
}

}  // namespace cuvelo::vmix
