#include "vmix/acts_feed.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/text.h"
#include "net/tcp_stream.h"

namespace cuvelo::vmix {
namespace {

using Clock = std::chrono::steady_clock;

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

struct ActsFeed::Run {
  explicit Run(std::string h) : host(std::move(h)) {}
  const std::string host;
  net::StopSignal stop;
};

ActsFeed::ActsFeed(Emit emit, Log log, ActsFeedOptions options, LinkChanged link_changed)
    : emit_(std::move(emit)),
      log_(std::move(log)),
      options_(options),
      link_changed_(std::move(link_changed)) {}

ActsFeed::~ActsFeed() {
  stop();
}

Result<> ActsFeed::start(const std::string& host) {
  if (host.empty()) return fail("no host");
  std::lock_guard control(control_mutex_);
  {
    std::lock_guard lock(feed_mutex_);
    // A saved setting that did not touch the host keeps the subscription and its map.
    if (run_ && host_ == host) return {};
  }
  endRun();
  auto run = std::make_shared<Run>(host);
  {
    std::lock_guard lock(feed_mutex_);
    run_ = run;
    host_ = host;
    values_.clear();
    dirty_ = false;
    linked_.reset();
    program_.clear();
    names_.clear();
    asked_for_.clear();
  }
  read_thread_ = std::thread([this, run] { readLoop(run); });
  emit_thread_ = std::thread([this, run] { emitLoop(run); });
  if (log_) {
    log_("VMIX_ACTS", "ACTS subscription started: " + host + ":" + std::to_string(options_.port));
  }
  return {};
}

void ActsFeed::stop() {
  std::lock_guard control(control_mutex_);
  endRun();
}

void ActsFeed::refresh() {
  std::lock_guard control(control_mutex_);
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(feed_mutex_);
    run = run_;
  }
  if (run) startSnapshot(run);
}

bool ActsFeed::running() const {
  std::lock_guard lock(feed_mutex_);
  return run_ != nullptr;
}

bool ActsFeed::linked() const {
  std::lock_guard lock(feed_mutex_);
  return run_ != nullptr && linked_ == true;
}

bool ActsFeed::setLinked(const Run& run, bool linked) {
  {
    std::lock_guard lock(feed_mutex_);
    if (run_.get() != &run || linked_ == linked) return false;  // stopped meanwhile, or as it was
    linked_ = linked;
  }
  if (link_changed_) link_changed_(run.host, linked);
  return true;
}

std::string ActsFeed::host() const {
  std::lock_guard lock(feed_mutex_);
  return host_;
}

ActsMap ActsFeed::values() const {
  std::lock_guard lock(feed_mutex_);
  return values_;
}

void ActsFeed::endRun() {
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(feed_mutex_);
    run = std::move(run_);
    run_.reset();
  }
  // Every wait of the run's tasks watches this signal or run_, so the joins below are prompt.
  if (run) run->stop.request();
  emit_wake_.notify_all();
  if (read_thread_.joinable()) read_thread_.join();
  if (emit_thread_.joinable()) emit_thread_.join();
  std::vector<Task> tasks;
  {
    std::lock_guard lock(snapshots_mutex_);
    tasks.swap(snapshots_);
  }
  for (auto& task : tasks) task.thread.join();
}

void ActsFeed::startSnapshot(const std::shared_ptr<Run>& run) {
  std::lock_guard lock(snapshots_mutex_);
  // Join the snapshots that have ended; each lives a few seconds at most.
  std::erase_if(snapshots_, [](Task& task) {
    if (!task.done->load()) return false;
    task.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  snapshots_.push_back({std::thread([this, run, done] {
                          snapshot(run);
                          done->store(true);
                        }),
                        done});
}

void ActsFeed::readLoop(const std::shared_ptr<Run>& run) {
  while (!run->stop.requested()) {
    auto connection =
        net::TcpStream::connect(run->host, options_.port, options_.connect_timeout, run->stop);
    if (connection) {
      connection->setKeepAlive(options_.keepalive_idle, options_.keepalive_interval,
                               options_.keepalive_count);
      const auto deadline = Clock::now() + options_.connect_timeout;
      End end = End::Closed;
      if (connection->sendAll("SUBSCRIBE ACTS\r\n", deadline, run->stop)) {
        startSnapshot(run);
        end = readConnection(run, *connection);
      }
      connection->close();
      if (end == End::Stopped || run->stop.requested()) break;
      if (setLinked(*run, false) && log_) {
        static constexpr const char* kWhy[] = {"closed", "silent", "line too long", "stopped"};
        log_("VMIX_ACTS", "ACTS connection lost (" + std::string(kWhy[static_cast<int>(end)]) +
                              "): " + run->host + ":" + std::to_string(options_.port));
      }
    } else {
      // The page is told once that this feed does not hear vMix, as after a loss; the log is
      // not, since vMix may start later, and the map keeps its last values.
      setLinked(*run, false);
    }
    if (run->stop.waitFor(options_.reconnect_delay)) break;
  }
}

ActsFeed::End ActsFeed::readConnection(const std::shared_ptr<Run>& shared,
                                       net::TcpStream& connection) {
  Run& run = *shared;
  constexpr size_t kReadSize = 64 * 1024;
  std::string buffer;
  buffer.reserve(kInitialLineBuffer);
  std::vector<std::string_view> lines;
  size_t scanned = 0;  // no line end before this position of `buffer`
  // vMix pushes nothing while nothing changes; a quiet connection is asked for its version, and
  // one that stays silent through the time-out is taken for lost.
  auto heard = Clock::now();
  auto asked = heard;
  bool spoke = false;  // the link is reported once per connection
  while (true) {
    const auto silent_at = heard + options_.silence_timeout;
    const auto ask_at = std::max(heard, asked) + options_.probe_period;
    const size_t old_size = buffer.size();
    buffer.resize(old_size + kReadSize);
    const long n = connection.readSome(buffer.data() + old_size, kReadSize,
                                       std::min(silent_at, ask_at), run.stop);
    buffer.resize(old_size + static_cast<size_t>(std::max(n, 0L)));
    if (run.stop.requested()) return End::Stopped;
    if (n == net::TcpStream::kTimedOut) {
      const auto now = Clock::now();
      if (now >= silent_at) return End::Silent;
      if (now >= ask_at) {
        asked = now;
        if (!connection.sendAll("VERSION\r\n", silent_at, run.stop)) return End::Closed;
      }
      continue;
    }
    if (n <= 0) return End::Closed;  // end of stream or error
    heard = Clock::now();
    if (!spoke) {
      spoke = true;
      setLinked(run, true);
    }

    lines.clear();
    size_t start = 0;
    bool too_long = false;
    for (size_t nl = buffer.find('\n', scanned); nl != std::string::npos;
         nl = buffer.find('\n', start)) {
      if (nl - start > kMaxLineLength) {
        too_long = true;
        break;
      }
      lines.push_back(core::trimEnd(std::string_view(buffer).substr(start, nl - start), "\r\n"));
      start = nl + 1;
    }
    if (run.stop.requested()) return End::Stopped;
    // A program input the last snapshot did not name (added since) is named by a new one.
    if (!lines.empty() && applyLines(run, lines)) startSnapshot(shared);
    // A line longer than any vMix sends ends the connection; the loop connects again.
    if (too_long || buffer.size() - start > kMaxLineLength) return End::TooLong;
    buffer.erase(0, start);
    scanned = buffer.size();
  }
}

bool ActsFeed::applyLines(const Run& run, const std::vector<std::string_view>& lines) {
  std::lock_guard lock(feed_mutex_);
  if (run_.get() != &run) return false;  // stopped meanwhile
  bool changed = false;
  for (const auto line : lines) changed |= actsParseLine(line, values_);
  markDirty(changed);
  if (!changed) return false;
  followProgram();
  if (program_.empty() || names_.contains(program_) || asked_for_ == program_) return false;
  asked_for_ = program_;
  return true;
}

void ActsFeed::followProgram() {
  const auto on = [this](std::string_view number) {
    const auto it = values_.find("Input:" + std::string(number));
    return it != values_.end() && it->second == "1";
  };
  if (!program_.empty() && on(program_)) return;
  program_.clear();
  constexpr std::string_view kPrefix = "Input:";
  for (auto it = values_.lower_bound(kPrefix);
       it != values_.end() && it->first.starts_with(kPrefix); ++it) {
    if (it->second == "1") {
      program_ = it->first.substr(kPrefix.size());
      return;
    }
  }
}

std::optional<std::string> ActsFeed::programName(std::string_view host) const {
  std::lock_guard lock(feed_mutex_);
  if (run_ == nullptr || linked_ != true || host_ != host) return std::nullopt;
  const auto it = names_.find(program_);
  return it == names_.end() ? std::string() : it->second;
}

void ActsFeed::markDirty(bool changed) {
  if (!changed) return;
  // Only the first change after an event wakes the emit loop; it takes later ones along.
  if (!dirty_) emit_wake_.notify_one();
  dirty_ = true;
}

void ActsFeed::emitLoop(const std::shared_ptr<Run>& run) {
  // With feed_mutex_ held. endRun() resets run_ under the mutex before it wakes this loop.
  const auto ended = [&] { return run_ != run || run->stop.requested(); };
  std::optional<Clock::time_point> last_emit;
  std::unique_lock lock(feed_mutex_);
  while (true) {
    emit_wake_.wait(lock, [&] { return dirty_ || ended(); });
    if (!dirty_) return;  // ended with everything sent
    // Within a period of the last event, changes wait for its end and go out together; the first
    // change after a quiet period goes out at once. A stop cuts the wait short, not the event.
    if (last_emit) emit_wake_.wait_until(lock, *last_emit + options_.emit_period, ended);
    const ActsMap copy = values_;
    dirty_ = false;
    const bool last = ended();
    lock.unlock();
    last_emit = Clock::now();
    // An exception must not leave this thread (it would end the program): log it and go on.
    try {
      if (emit_) emit_(copy);
    } catch (const std::exception& e) {
      if (log_) log_("VMIX_ACTS", std::string("ACTS emit failed: ") + e.what());
    } catch (...) {
      if (log_) log_("VMIX_ACTS", "ACTS emit failed");
    }
    if (last) return;
    lock.lock();
  }
}

void ActsFeed::snapshot(const std::shared_ptr<Run>& run) {
  auto connection =
      net::TcpStream::connect(run->host, options_.port, options_.connect_timeout, run->stop);
  if (!connection) return;
  const auto deadline = Clock::now() + options_.snapshot_timeout;
  if (!connection->sendAll("XML\r\n", deadline, run->stop)) return;

  constexpr size_t kHeaderReadSize = 4096;
  std::string buffer;
  size_t length = 0;
  size_t scanned = 0;
  // vMix answers "XML <length>" possibly after other lines (late ACTS lines, its greeting);
  // skip those until the header arrives.
  while (length == 0) {
    const size_t nl = buffer.find('\n', scanned);
    if (nl == std::string::npos) {
      if (buffer.size() > kMaxLineLength) return;
      scanned = buffer.size();
      const size_t old_size = buffer.size();
      buffer.resize(old_size + kHeaderReadSize);
      const long n =
          connection->readSome(buffer.data() + old_size, kHeaderReadSize, deadline, run->stop);
      buffer.resize(old_size + static_cast<size_t>(std::max(n, 0L)));
      if (n <= 0) return;
      continue;
    }
    const std::string_view line = core::trimEnd(std::string_view(buffer).substr(0, nl), "\r\n");
    if (line.starts_with("XML ")) {
      const std::string_view text = core::trim(line.substr(4));
      uint64_t value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (!allDigits(text) || error != std::errc() || end != text.data() + text.size() ||
          value < 1 || value > kMaxSnapshotBytes) {
        return;
      }
      length = static_cast<size_t>(value);
    }
    buffer.erase(0, nl + 1);
    scanned = 0;
  }

  constexpr size_t kBodyReadSize = 64 * 1024;
  buffer.reserve(length);
  while (buffer.size() < length) {
    const size_t old_size = buffer.size();
    const size_t want = std::min(kBodyReadSize, length - old_size);
    buffer.resize(old_size + want);
    const long n = connection->readSome(buffer.data() + old_size, want, deadline, run->stop);
    buffer.resize(old_size + static_cast<size_t>(std::max(n, 0L)));
    if (n <= 0) return;  // a short document is no snapshot
  }
  connection->close();

  const ActsSnapshot found = actsReadSnapshot(std::string_view(buffer).substr(0, length));
  std::lock_guard lock(feed_mutex_);
  // A snapshot that ends after its run was stopped leaves the map alone.
  if (run_ != run) return;
  markDirty(actsApplySnapshot(found, values_));
  names_ = found.names;
  asked_for_.clear();
  // The snapshot's program input counts, whatever the lines said before.
  program_ = found.program.value_or("");
  followProgram();
}

}  // namespace cuvelo::vmix
