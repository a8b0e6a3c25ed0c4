#include "vmix/acts_feed.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <pugixml.hpp>

#include "core/text.h"
#include "core/utf8.h"
#include "net/tcp_stream.h"
#include "vmix/playback_monitor.h"

namespace cuvelo::vmix {
namespace {

using Clock = std::chrono::steady_clock;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

bool digitsAndPoints(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; });
}

// Stores `value` under `key` when it differs (a missing key counts as ""); true when stored.
bool store(ActsMap& values, std::string_view key, std::string_view value) {
  const auto it = values.find(key);
  if (it == values.end()) {
    if (value.empty()) return false;
    values.emplace(std::string(key), std::string(value));
    return true;
  }
  if (it->second == value) return false;
  it->second.assign(value);
  return true;
}

constexpr std::string_view kPlayingSeq = "InputPlayingSeq";

// The counter a map value holds; 0 when it holds none.
uint64_t counterValue(const ActsMap& values, std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end()) return 0;
  uint64_t n = 0;
  const auto* first = it->second.data();
  const auto* last = first + it->second.size();
  const auto [end, error] = std::from_chars(first, last, n);
  return error == std::errc() && end == last ? n : 0;
}

// The start tags of a document, one after another: name and the text up to its '>'.
class TagScanner {
 public:
  explicit TagScanner(std::string_view text) : text_(text) {}

  struct Tag {
    std::string_view name;
    std::string_view attributes;  // after the name, up to (not including) '>' or "/>"
    size_t end = 0;               // just after '>'
  };

  std::optional<Tag> next() {
    while (true) {
      const size_t open = text_.find('<', pos_);
      if (open == std::string_view::npos) return std::nullopt;
      size_t p = open + 1;
      pos_ = p;
      if (p >= text_.size() || text_[p] == '/' || text_[p] == '!' || text_[p] == '?') continue;
      while (p < text_.size() && !isBlank(text_[p]) && text_[p] != '>' && text_[p] != '/') ++p;
      Tag tag;
      tag.name = text_.substr(open + 1, p - open - 1);
      // The tag ends at the first '>' outside a quoted attribute value.
      const size_t attributes_start = p;
      char quote = 0;
      while (p < text_.size() && (quote != 0 || text_[p] != '>')) {
        if (quote != 0) {
          if (text_[p] == quote) quote = 0;
        } else if (text_[p] == '"' || text_[p] == '\'') {
          quote = text_[p];
        }
        ++p;
      }
      if (p >= text_.size()) return std::nullopt;
      tag.attributes = text_.substr(attributes_start, p - attributes_start);
      tag.end = p + 1;
      pos_ = tag.end;
      return tag;
    }
  }

  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The value of attribute `name` in a start tag's attribute text; nullopt when it has none.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name) {
  size_t p = 0;
  const size_t n = attributes.size();
  while (p < n) {
    while (p < n && (isBlank(attributes[p]) || attributes[p] == '/')) ++p;
    const size_t name_start = p;
    while (p < n && attributes[p] != '=' && !isBlank(attributes[p])) ++p;
    const std::string_view found = attributes.substr(name_start, p - name_start);
    while (p < n && isBlank(attributes[p])) ++p;
    if (p >= n || attributes[p] != '=') return std::nullopt;  // not attribute syntax
    ++p;
    while (p < n && isBlank(attributes[p])) ++p;
    if (p >= n || (attributes[p] != '"' && attributes[p] != '\'')) return std::nullopt;
    const char quote = attributes[p++];
    const size_t value_start = p;
    while (p < n && attributes[p] != quote) ++p;
    if (p >= n) return std::nullopt;
    if (found == name) return attributes.substr(value_start, p - value_start);
    ++p;
  }
  return std::nullopt;
}

// The digits of an element written "<name>digits</name>" whose start tag is `tag`.
std::optional<std::string_view> digitContent(const TagScanner& scanner,
                                             const TagScanner::Tag& tag) {
  if (!tag.attributes.empty()) return std::nullopt;
  const std::string_view text = scanner.text();
  const size_t close = text.find('<', tag.end);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view content = text.substr(tag.end, close - tag.end);
  if (!allDigits(content)) return std::nullopt;
  const std::string_view rest = text.substr(close);
  if (!rest.starts_with("</") || !rest.substr(2).starts_with(tag.name) ||
      !rest.substr(2 + tag.name.size()).starts_with(">")) {
    return std::nullopt;
  }
  return content;
}

// The playback log's name of an input from its start tag's attribute text, with entities and
// blanks in the values read as the playback monitor's XML reader reads them (the tag alone is
// parsed; the document may be 20 MiB).
std::string inputName(std::string_view attributes) {
  const std::string_view own = core::trimEnd(attributes, " \t\r\n/");
  std::string tag = "<input ";
  tag += own;
  tag += "/>";
  pugi::xml_document doc;
  if (!doc.load_buffer(tag.data(), tag.size())) return {};
  const pugi::xml_node input = doc.child("input");
  std::string name = playbackInputName(input.attribute("title").as_string(),
                                       input.attribute("shortTitle").as_string());
  core::makeValidUtf8(name);
  return name;
}

}  // namespace

bool actsParseLine(std::string_view line, ActsMap& values) {
  // Titles and names in a line are vMix's bytes; the map goes out as JSON, so a byte that is not
  // UTF-8 becomes U+FFFD here instead of failing the encoder on the emit thread.
  if (!core::isValidUtf8(line)) return actsParseLine(core::toValidUtf8(line), values);
  constexpr std::string_view kPrefix = "ACTS OK ";
  if (!line.starts_with(kPrefix)) return false;

  // Fields after "ACTS OK": the name, its arguments, the value. The key collects the name and
  // every field but the last; the last one seen is the value.
  std::string key;
  std::string_view name;
  std::string_view first_argument;
  std::string_view last;
  size_t count = 0;
  size_t p = kPrefix.size();
  while (true) {
    while (p < line.size() && isBlank(line[p])) ++p;
    if (p >= line.size()) break;
    const size_t start = p;
    while (p < line.size() && !isBlank(line[p])) ++p;
    const std::string_view field = line.substr(start, p - start);
    ++count;
    if (count == 1) {
      name = field;
      key.assign(field);
    } else {
      if (count == 2) {
        first_argument = field;
      } else {
        key += ':';
        key.append(last);
      }
      last = field;
    }
  }
  if (count < 2) return false;  // "ACTS OK <Name>" alone says nothing
  // The play counter is ours: a peer that names it ("InputPlayingSeq 1 <n>", or
  // "InputPlayingSeq:1 <n>" with the colon in the name) would set it.
  if (key.starts_with(kPlayingSeq)) return false;

  bool changed = store(values, key, last);
  if (name == "InputPlaying" && count == 3 && last == "1") {
    // Counted on every such line: a list that starts its next item reports "1" again. Unsigned,
    // so the 2^64th line wraps to 0, which still reads as a change.
    std::string seq_key(kPlayingSeq);
    seq_key += ':';
    seq_key.append(first_argument);
    values[seq_key] = std::to_string(counterValue(values, seq_key) + 1);
    changed = true;
  }
  return changed;
}

std::optional<std::string> actsLevelText(std::string_view percent) {
  double value = 0;
  const auto [end, error] = std::from_chars(percent.data(), percent.data() + percent.size(), value);
  if (error != std::errc() || end != percent.data() + percent.size()) return std::nullopt;
  value = std::clamp(value / 100.0, 0.0, 1.0);
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

ActsSnapshot actsReadSnapshot(std::string_view document) {
  ActsSnapshot snapshot;
  bool master_seen = false;
  auto addLevel = [&snapshot](std::string key, std::string_view percent) {
    if (auto level = actsLevelText(percent)) snapshot.levels.emplace_back(std::move(key), *level);
  };

  TagScanner scanner(document);
  while (const auto tag = scanner.next()) {
    const std::string_view name = tag->name;
    if (name == "input") {
      const auto number = attribute(tag->attributes, "number");
      const auto volume = attribute(tag->attributes, "volume");
      if (number && volume && allDigits(*number) && digitsAndPoints(*volume)) {
        addLevel("InputVolume:" + std::string(*number), *volume);
      }
      if (number && allDigits(*number) && !snapshot.names.contains(*number)) {
        snapshot.names.emplace(std::string(*number), inputName(tag->attributes));
      }
    } else if (name == "master") {
      if (master_seen) continue;
      const auto volume = attribute(tag->attributes, "volume");
      if (volume && digitsAndPoints(*volume)) {
        master_seen = true;
        addLevel("MasterVolume", *volume);
      }
    } else if (name.size() == 4 && name.starts_with("bus") && name[3] >= 'A' && name[3] <= 'G') {
      const auto volume = attribute(tag->attributes, "volume");
      if (volume && digitsAndPoints(*volume)) {
        addLevel("Bus" + std::string(1, name[3]) + "Volume", *volume);
      }
    } else if (name == "active" && !snapshot.program) {
      if (const auto digits = digitContent(scanner, *tag)) snapshot.program = std::string(*digits);
    } else if (name == "preview" && !snapshot.preview) {
      if (const auto digits = digitContent(scanner, *tag)) snapshot.preview = std::string(*digits);
    }
  }
  return snapshot;
}

bool actsApplySnapshot(const ActsSnapshot& snapshot, ActsMap& values) {
  bool changed = false;
  for (const auto& [key, level] : snapshot.levels) changed |= store(values, key, level);

  // Tally as the snapshot has it: what was on program or preview before is off now. The keys
  // of one prefix sit together in the sorted map.
  for (const std::string_view prefix : {"Input:", "InputPreview:"}) {
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.starts_with(prefix);
         ++it) {
      if (it->second == "1") {
        it->second = "0";
        changed = true;
      }
    }
  }
  if (snapshot.program) {
    values["Input:" + *snapshot.program] = "1";
    changed = true;
  }
  if (snapshot.preview) {
    values["InputPreview:" + *snapshot.preview] = "1";
    changed = true;
  }
  return changed;
}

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
