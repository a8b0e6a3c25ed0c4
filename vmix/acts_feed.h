#pragma once

// The activity feed: one subscription to vMix's TCP interface (port 8099, "SUBSCRIBE ACTS")
// folded into a flat map of text keys to text values, seeded from an "XML" snapshot after every
// connect, and handed to the UI as a whole at most every 80 ms while something changed.
//
// The event is leading-edge: the first change after a quiet period goes out at once, so a lone
// cut reaches the page within the time of the hand-over instead of half a period later on
// average; changes that arrive within the period after an event are merged into one event at its
// end. Either way no two events are closer than the period.
//
// Keys: the activator name alone for global ones ("MasterVolume"), else the name and its
// arguments but the last joined by ":" ("Input:3", "InputVolume:2", "Overlay1:5"); the value is
// the last argument. "InputPlayingSeq:<n>" counts the "InputPlaying <n> 1" lines, so the UI sees
// a list input start its next item even though "InputPlaying:<n>" stays "1". The counter is ours
// alone: lines that name it are ignored, and it wraps at 2^64 instead of overflowing, so readers
// compare it for change only.
//
// Besides the map, the feed reports whether it hears vMix: linked once the first bytes arrive on
// a subscription, lost as soon as that connection ends or stays silent. vMix pushes nothing while
// nothing changes, so a quiet subscription is asked for "VERSION" now and then; no answer within
// the silence time-out counts as lost, as does the kernel's keepalive giving up.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "vmix/acts_parse.h"

namespace cuvelo::net {
class TcpStream;
}  // namespace cuvelo::net

namespace cuvelo::vmix {

struct ActsFeedOptions {
  int port = 8099;  // vMix's TCP interface; another only in tests
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds reconnect_delay{2000};
  std::chrono::milliseconds snapshot_timeout{5000};  // all of a snapshot after its connect
  std::chrono::milliseconds emit_period{80};         // the least time between two events
  // A subscription that has been quiet this long is sent "VERSION" (vMix answers one line).
  std::chrono::milliseconds probe_period{1000};
  // A subscription that brings no byte for this long is lost: the answer to a probe is overdue
  // by two probe periods, which a live vMix on a local network never is.
  std::chrono::milliseconds silence_timeout{3000};
  // TCP keepalive on the subscription: a peer gone without closing ends a waiting read after
  // idle + interval * count (4 s), also while no probe is due.
  std::chrono::seconds keepalive_idle{1};
  std::chrono::seconds keepalive_interval{1};
  int keepalive_count = 3;
};

class ActsFeed {
 public:
  static constexpr size_t kInitialLineBuffer = 64 * 1024;
  static constexpr size_t kMaxLineLength = 256 * 1024;
  static constexpr size_t kMaxSnapshotBytes = 20 * 1024 * 1024;

  // Called from the emit loop with a copy of the whole map. The change that makes the map dirty
  // after a quiet period is handed over at once; a stop hands over what is still unsent first.
  using Emit = std::function<void(const ActsMap& values)>;
  // A session log line.
  using Log = std::function<void(const std::string& category, const std::string& message)>;
  // Called from the read loop when the feed starts or stops hearing vMix at `host`: true once a
  // subscription brings its first bytes, false when a subscription that did ends or goes silent,
  // and once when the run's first connection cannot be made (nothing listens at the port).
  // Never called for a stop or a restart: the caller knows about those.
  using LinkChanged = std::function<void(const std::string& host, bool linked)>;

  ActsFeed(Emit emit, Log log, ActsFeedOptions options = {}, LinkChanged link_changed = {});
  ~ActsFeed();
  ActsFeed(const ActsFeed&) = delete;
  ActsFeed& operator=(const ActsFeed&) = delete;

  // StartVmixActs: nothing when already running for exactly this host text; otherwise ends the
  // current run and starts a new one with an empty map. Error: "no host".
  Result<> start(const std::string& host);
  // StopVmixActs: ends the run and waits for its tasks (each ends at once, the emit loop after
  // handing over changes it had not sent yet); the map stays.
  void stop();
  // RefreshVmixActs: a fresh snapshot in the background while running.
  void refresh();

  bool running() const;
  // Whether the current run hears vMix now (see LinkChanged).
  bool linked() const;
  std::string host() const;
  ActsMap values() const;
  // The program input as the feed has it, named as the playback log names it: nullopt unless
  // the feed runs for `host` and hears vMix; "" while no input is on program or the last
  // snapshot did not know the input (a newer snapshot is then on its way).
  std::optional<std::string> programName(std::string_view host) const;

 private:
  struct Run;
  struct Task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void readLoop(const std::shared_ptr<Run>& run);
  enum class End { Closed, Silent, TooLong, Stopped };
  // Reads one subscription connection until it ends, goes silent or the run stops.
  End readConnection(const std::shared_ptr<Run>& run, net::TcpStream& connection);
  // Records whether `run` hears vMix and reports a change; true when it changed.
  bool setLinked(const Run& run, bool linked);
  void emitLoop(const std::shared_ptr<Run>& run);
  void snapshot(const std::shared_ptr<Run>& run);
  void startSnapshot(const std::shared_ptr<Run>& run);
  void endRun();  // with control_mutex_ held
  // True when the program input is one the last snapshot did not name.
  bool applyLines(const Run& run, const std::vector<std::string_view>& lines);
  // With feed_mutex_ held: follows the program input after the map changed.
  void followProgram();
  // With feed_mutex_ held: records that the map changed (when `changed`) for the emit loop.
  void markDirty(bool changed);

  const Emit emit_;
  const Log log_;
  const ActsFeedOptions options_;
  const LinkChanged link_changed_;

  // Start, stop and refresh one at a time; ending a run joins its threads under it. The tasks
  // never take it.
  std::mutex control_mutex_;
  std::thread read_thread_;
  std::thread emit_thread_;

  // The feed state; held only to change or copy the map, never during network I/O or emit.
  mutable std::mutex feed_mutex_;
  std::shared_ptr<Run> run_;  // null while stopped
  std::string host_;
  ActsMap values_;
  bool dirty_ = false;
  // Of the current run: unknown until its first connection is made or fails, so that a feed
  // that never reaches vMix says so once, as one that loses it does.
  std::optional<bool> linked_;
  // The program input's number ("" for none). vMix reports the new program input and the old
  // one's end in two lines, in either order; while both read "1" the old one counts.
  std::string program_;
  std::map<std::string, std::string, std::less<>> names_;  // of the last snapshot
  std::string asked_for_;  // the unnamed program input a snapshot was started for
  // Wakes the emit loop when the map becomes dirty or the run ends; waited on with feed_mutex_.
  std::condition_variable emit_wake_;

  std::mutex snapshots_mutex_;
  std::vector<Task> snapshots_;
};

}  // namespace cuvelo::vmix
