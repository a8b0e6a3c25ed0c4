#pragma once

// The playback monitor: when another input went on program of the main vMix instance, it writes
// that input's name to the playback log. Where the activity feed follows that instance, the
// monitor follows the feed, woken by its changes; else once a second it reads the instance's
// state document. A vMix that answers HTTP slowly (past the request's 2 s) still pushes its
// feed lines at once, so only the poll would miss cuts.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace cuvelo::vmix {

// The name the playback log gives an input: its title, or for a title made of the short title,
// " - " and an item name (list inputs: "Clips - intro.mp4"), the item name; "" when the item name
// is empty. A title that does not begin with its short title and " - " stays whole.
std::string playbackInputName(std::string_view title, std::string_view short_title);

// The name of the program input of a state document: the first input whose number equals the
// integer in <active> (0 when it holds none). "" when no input has that number; nullopt when the
// text is not a vMix document.
std::optional<std::string> programInputName(std::string_view document);

class PlaybackMonitor {
 public:
  static constexpr std::chrono::milliseconds kPeriod{1000};
  static constexpr std::chrono::milliseconds kRequestTimeout{2000};

  // The URL of the state document to poll ("http://<host>:<port>/api"), read again on every
  // poll; nullopt when there is nothing to poll (settings unreadable, instance not enabled).
  using StateUrl = std::function<std::optional<std::string>()>;
  // Writes one playback log line for the input name.
  using Write = std::function<void(const std::string& name)>;
  // The program input's name as the activity feed has it (ActsFeed::programName for the polled
  // instance); nullopt when no feed follows that instance, and the monitor polls.
  using FeedProgram = std::function<std::optional<std::string>()>;

  PlaybackMonitor(StateUrl state_url, Write write, std::chrono::milliseconds period = kPeriod,
                  FeedProgram feed_program = {});
  ~PlaybackMonitor();
  PlaybackMonitor(const PlaybackMonitor&) = delete;
  PlaybackMonitor& operator=(const PlaybackMonitor&) = delete;

  // startPlaybackMonitoring: starts the loop unless it runs, forgetting the input logged last, so
  // the first poll after every start logs the program input again.
  void start();
  // Ends the loop and waits for it; a poll under way finishes first (at most its 2 s request).
  void stop();
  bool running() const;

  // checkVmixActiveInput: one look, at the feed where it follows the instance, else one poll.
  // Every failure is silent and changes nothing.
  void checkVmixActiveInput();
  // Looks again at once (the feed changed); nothing while the loop does not run.
  void wake();
  std::string lastActive() const;

 private:
  void loop();
  void logProgram(std::string name);

  const StateUrl state_url_;
  const Write write_;
  const std::chrono::milliseconds period_;
  const FeedProgram feed_program_;

  std::mutex control_mutex_;  // start and stop one at a time
  std::thread thread_;

  mutable std::mutex loop_mutex_;  // guards running_, stop_requested_ and woken_
  std::condition_variable loop_cv_;
  bool running_ = false;
  bool stop_requested_ = false;
  bool woken_ = false;

  mutable std::mutex last_active_mutex_;
  std::string last_active_;
};

}  // namespace cuvelo::vmix
