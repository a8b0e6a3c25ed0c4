/*
 * Writes a session log and an optional playback log, each to a dated file opened for appending,
 * and keeps a bounded list of command entries in memory. Both initialize and updateSettings go
 * through open, which closes the old files, picks a folder, writes the headers and starts the
 * playback monitor. Each log has a mutex over its descriptor and path, and a negative descriptor
 * means closed. The monitor functions are copied under their lock and called outside it. A failed
 * write is printed, not returned to the code that logs.
 */
#include "app/logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "app/config.h"
#include "app/diagnostics.h"
#include "core/local_time.h"
#include "platform/file_util.h"

namespace cuvelo::app {

using platform::osError;
using platform::readWholeFile;
using platform::writeAll;
using platform::writeWholeFile;

namespace {

using Clock = std::chrono::system_clock;

// The name written into the log headers.
#if defined(_WIN32)
constexpr const char* kPlatformName = "windows";
#elif defined(__APPLE__)
constexpr const char* kPlatformName = "darwin";
#else
constexpr const char* kPlatformName = "linux";
#endif

// YYYY-MM-DD HH:MM:SS.mmm in local time, the stamp of every log line.
std::string withMillis(Clock::time_point at) {
  char ms[8];
  // Padded with zeros to three digits, so 7 ms gives ".007" and the stamps keep one width.
  std::snprintf(ms, sizeof ms, ".%03d", core::millisOfSecond(at));
  return core::formatLocal(at, "%Y-%m-%d %H:%M:%S") + ms;
}

// Longer text is never cut: at width 12 "SYSTEM" gets six spaces, while the 13 characters of
// "VMIX_MAIN_TRY" stay whole and push the rest of the line right.
std::string padRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Title and date are joined as they are, so the title has to bring its own separator, as in "VMIX
// COMMAND LOG - ".
std::string header(const char* title, const std::string& date) {
  const std::string rule(80, '=');
  return rule + "\n" + title + date + "\nPlatform: " + kPlatformName + "\n" + rule + "\n\n";
}

// O_APPEND puts each write at the current end of the file and keeps what earlier sessions of the
// day wrote. O_CLOEXEC keeps the descriptor out of programs started later. The process umask
// reduces the 0666.
Result<int> openAppend(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(osError("open", path, errno));
  return fd;
}

// Decides whether a header is due. If fstat fails the file counts as not empty, so a header may be
// left out but is not repeated.
bool isEmptyFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_size == 0;
}

}  // namespace

// Picks the categories that log drops while command logging is off; others, such as "SYSTEM", are
// written regardless.
bool isCommandTraceCategory(const std::string& category) {
  if (category == "VMIX_URL" || category == "LEDVIZ_TRY") return true;
  // "VMIX_MAIN_TRY", "VMIX_ADS_OK": one instance name between the prefix and the suffix.
  if (!category.starts_with("VMIX_")) return false;
  for (const std::string suffix : {"_TRY", "_OK"}) {
    // 5 is the length of "VMIX_", and the strict comparison asks for at least one character of
    // instance name: "VMIX_ADS_OK" has 11 against 8 and matches, "VMIX_OK" has 7 and does not.
    if (category.size() > 5 + suffix.size() && category.ends_with(suffix)) return true;
  }
  return false;
}

// The time is written in milliseconds, so finer parts do not survive a round trip through
// decodeJson.
codec::json encodeJson(const LogEntry& entry) {
  return {{"timestamp", core::localRfc3339(entry.timestamp, core::Fraction::millis)},
          {"type", entry.type},
          {"vmix_type", entry.vmix_type},
          {"command", entry.command},
          {"message", entry.message},
          {"success", entry.success}};
}

void decodeJson(const codec::json& j, LogEntry& out, const std::string& path) {
  using codec::decodeValue;
  if (!j.is_object()) {
    throw codec::DecodeError(path, std::string("expected an object, got ") + codec::kindName(j));
  }
  // Reset first, so a missing key leaves the default and not what the caller's entry held before.
  out = LogEntry{};
  const auto field = [&](const char* key, auto& value) {
    if (auto it = j.find(key); it != j.end()) {
      // The key is added to the path so that an error names the exact field: "type" at the top
      // level, "log.type" below a path "log".
      decodeValue(*it, value, path.empty() ? std::string(key) : path + "." + key);
    }
  };
  std::string stamp;
  field("timestamp", stamp);
  field("type", out.type);
  field("vmix_type", out.vmix_type);
  field("command", out.command);
  field("message", out.message);
  field("success", out.success);
  // A missing or empty timestamp is accepted and leaves the default time.
  if (stamp.empty()) return;

  // 2025-01-31T20:15:03.123+01:00, fraction and zone as written by encodeJson (or "Z").
  std::tm tm{};
  int consumed = 0;
  // %n stores how many characters were read and does not count as a conversion, hence 6 for seven
  // outputs. For "2025-01-31T20:15:03.123+01:00" it stores 19, where the fraction starts.
  if (std::sscanf(stamp.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6) {
    throw codec::DecodeError(path + ".timestamp", "not an RFC 3339 time: " + stamp);
  }
  // std::tm counts years from 1900 and months from 0: 2025-01 becomes 125 and 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  std::string rest = stamp.substr(static_cast<size_t>(consumed));
  long long nanos = 0;
  if (rest.starts_with(".")) {
    size_t i = 1;
    // The first digit is worth 100 ms in nanoseconds and each next one a tenth of that: ".123"
    // adds 100000000, 20000000 and 3000000. After nine digits the scale is 0, so further digits
    // are read but add nothing.
    long long scale = 100000000;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
      nanos += (rest[i] - '0') * scale;
      scale /= 10;
    }
    rest = rest.substr(i);
  }
  long offset_seconds = 0;
  if (rest == "Z") {
    offset_seconds = 0;
  } else if (int hh = 0, mm = 0; rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') &&
                                 std::sscanf(rest.c_str() + 1, "%2d:%2d", &hh, &mm) == 2) {
    // One sign covers hours and minutes together: "+01:00" gives 3600 and "-05:30" gives -19800.
    offset_seconds = (rest[0] == '-' ? -1 : 1) * (hh * 3600L + mm * 60L);
  } else {
    // A time without a zone ends up here too, since it would not name one moment.
    throw codec::DecodeError(path + ".timestamp", "not an RFC 3339 time: " + stamp);
  }
  // timegm takes the fields as UTC, so the offset is subtracted to get the real moment:
  // 20:15:03+01:00 becomes 19:15:03 UTC.
  const std::time_t utc = timegm(&tm) - offset_seconds;
  out.timestamp = Clock::from_time_t(utc) +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
}

Logging::Logging(platform::Folders& folders, std::ostream& out, const platform::Clock& clock)
    : folders_(folders), out_(out), clock_(clock) {}

// Only closes the files. The closing log line and stopping the monitor belong to shutdown, which
// has to be called before.
Logging::~Logging() {
  closeFiles();
}

// Keeps a pointer, so the store must stay alive for as long as initialize may be called.
void Logging::useConfig(const ConfigStore& config) {
  std::lock_guard lock(config_mutex_);
  config_ = &config;
}

// The three functions change under one lock, so start and stop never work with a mix of an old and
// a new monitor.
void Logging::setPlaybackMonitor(std::function<void()> start, std::function<void()> stop,
                                 std::function<bool()> running) {
  std::lock_guard lock(monitor_mutex_);
  monitor_start_ = std::move(start);
  monitor_stop_ = std::move(stop);
  monitor_running_ = std::move(running);
}

void Logging::startMonitorUnlessRunning() {
  std::function<void()> start;
  std::function<bool()> running;
  {
    std::lock_guard lock(monitor_mutex_);
    start = monitor_start_;
    running = monitor_running_;
  }
  // Called without the lock, so the monitor may call back into this class. Without a running
  // function the monitor counts as stopped and is started.
  if (start && !(running && running())) start();
}

void Logging::stopMonitorIfRunning() {
  std::function<void()> stop;
  std::function<bool()> running;
  {
    std::lock_guard lock(monitor_mutex_);
    stop = monitor_stop_;
    running = monitor_running_;
  }
  // The opposite default to starting: without a running function that answers true, nothing is
  // stopped.
  if (stop && running && running()) stop();
}

void Logging::print(const std::string& line) const {
  printLine(out_, line);
}

std::filesystem::path Logging::preferredFolder() const {
  return folders_.localAppData() / "Cuvelo" / "logs";
}

// The answer can be out of date once the lock is released; log checks the descriptor again for
// itself.
bool Logging::sessionOpen() const {
  std::lock_guard lock(session_mutex_);
  return session_.fd >= 0;
}

bool Logging::playbackOpen() const {
  std::lock_guard lock(playback_mutex_);
  return playback_.fd >= 0;
}

// Writes and syncs under the caller's lock of `file`. Failures are printed, never returned: a log
// that cannot be written must not fail the operation that logs.
bool Logging::writeLocked(LogFile& file, const std::string& text, size_t* written) {
  size_t count = 0;
  if (auto w = writeAll(file.fd, text, file.path, count); !w) {
    print("ERROR writing to log: " + w.error().message());
    return false;
  }
  // Set only after a complete write; on failure the caller's value stays.
  if (written != nullptr) *written = count;
  // Waits until the data has reached the disk, so lines already logged outlast a crash. A failed
  // sync is printed but still counts as written, because the bytes are in the file.
  if (::fdatasync(file.fd) != 0) {
    print("ERROR syncing log: " + osError("sync", file.path, errno).message());
  }
  return true;
}

Result<> Logging::initialize() {
  const ConfigStore* store = nullptr;
  {
    std::lock_guard lock(config_mutex_);
    // Only the pointer is copied under the lock; loading the file happens outside it.
    store = config_;
  }
  // An unreadable configuration leaves both logs on: that is what a missing key means too.
  Settings settings;
  if (store != nullptr) {
    if (auto config = store->load()) {
      settings = {config->enable_command_logging, config->enable_playback_logging};
    }
  }
  return open(settings);
}

Result<> Logging::open(Settings settings) {
  // Must come first: the assignments below overwrite the descriptors, and open ones would be lost
  // without being closed.
  closeFiles();
  command_logging_ = settings.command_logging;

  // 1. The folder: the preferred one, else one in the temporary folder.
  std::filesystem::path folder = preferredFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The first failure is not reported, it only switches to the temporary folder. If that fails as
  // well there is no place to log and the caller gets the error.
  if (ec) {
    folder = folders_.temp() / "Cuvelo-logs";
    ec.clear();
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      return std::unexpected(
          Error::wrap("cannot create any log directory", osError("mkdir", folder, ec.value())));
    }
  }

  // One reading serves the file name, the header and the session line, so midnight cannot fall
  // between them. The file is chosen only here: a run that passes midnight goes on in the file of
  // its first day.
  const auto started = clock_.now();
  const std::string date = core::formatLocal(started, "%Y-%m-%d");
  const std::string time = core::formatLocal(started, "%H:%M:%S");

  // 2.-4. The session log, its header once per file, and the session line.
  const auto session_path = folder / ("vmix_commands_" + date + ".log");
  auto session_fd = openAppend(session_path);
  if (!session_fd) {
    return std::unexpected(Error::wrap("cannot create command log", session_fd.error()));
  }
  {
    // Descriptor and header are set in one hold of the lock, so a line from another thread cannot
    // land above the header. The hold ends before the start message, because log takes the same
    // mutex.
    std::lock_guard lock(session_mutex_);
    session_ = {*session_fd, session_path};
    std::string text = isEmptyFile(session_.fd) ? header("VMIX COMMAND LOG - ", date) : "";
    text += "------ Session " + core::formatLocal(started, "%H%M%S") + " started at " + time +
            " ------\n";
    writeLocked(session_, text, nullptr);
  }
  // 5.
  log("SYSTEM", "Cuvelo started successfully");

  // playback_ stays closed here, so logPlayback drops its lines and the monitor is not started.
  if (!settings.playback_logging) return {};

  // 6.-8. The playback log; without it there is no playback monitor either.
  const auto playback_path = folder / ("vmix_playback_" + date + ".log");
  auto playback_fd = openAppend(playback_path);
  if (!playback_fd) {
    // Only a warning: the session log is already open and works without this one.
    print("Warning: Could not create playback log: " + playback_fd.error().message());
    return {};
  }
  {
    std::lock_guard lock(playback_mutex_);
    playback_ = {*playback_fd, playback_path};
    std::string text = isEmptyFile(playback_.fd) ? header("VMIX PLAYBACK LOG - ", date) : "";
    text += "------ Session started at " + time + " ------\n";
    writeLocked(playback_, text, nullptr);
  }
  // Comes after the file is open, because logPlayback discards lines until then.
  startMonitorUnlessRunning();
  return {};
}

// The inner block releases the first lock before the second is taken, so the two are not held
// together. A repeated call finds both descriptors negative and closes nothing.
void Logging::closeFiles() {
  {
    std::lock_guard lock(session_mutex_);
    if (session_.fd >= 0) ::close(session_.fd);
    session_ = {};
  }
  std::lock_guard lock(playback_mutex_);
  if (playback_.fd >= 0) ::close(playback_.fd);
  playback_ = {};
}

// The order matters: the last line needs an open file, and the monitor stops before the files
// close, so what it still logs can be written.
void Logging::shutdown() {
  if (sessionOpen()) log("SYSTEM", "Cuvelo shutting down");
  stopMonitorIfRunning();
  closeFiles();
}

void Logging::log(const std::string& category, const std::string& message) {
  if (!command_logging_ && isCommandTraceCategory(category)) return;
  size_t written = 0;
  {
    std::unique_lock lock(session_mutex_);
    if (session_.fd < 0) {
      // Released before printing, so the console is not written to while other threads wait for
      // the log.
      lock.unlock();
      print("WARNING: SessionLogger not initialized for: " + category + " - " + message);
      return;
    }
    // The time is taken under the lock so that the file's lines stay in time order.
    const std::string line =
        "[" + withMillis(clock_.now()) + "] [" + padRight(category, 12) + "] " + message + "\n";
    // writeLocked has already printed the failure, so the confirmation below is left out.
    if (!writeLocked(session_, line, &written)) return;
  }
  // The count covers the whole line with stamp, category and line end: for the message "ok" under
  // "SYSTEM" that is 44 bytes.
  print("LOG [" + category + "]: " + message + " (wrote " + std::to_string(written) + " bytes)");
}

void Logging::logCommand(const std::string& type, const std::string& command,
                         const std::map<std::string, std::string>& params, bool success,
                         const std::string& response) {
  // Failed commands are recorded even while command logging is off.
  if (success && !command_logging_) return;
  std::string pairs;
  // A std::map runs in key order, so the text does not depend on the order of insertion: Input=1
  // and Function=Cut give "Function=Cut, Input=1".
  for (const auto& [key, value] : params) {
    if (!pairs.empty()) pairs += ", ";
    pairs += key + "=" + value;
  }
  if (pairs.empty()) pairs = "none";
  // "LEDVIZ_FAILED" marks every failed command record, whatever its type.
  const std::string status = success ? "SUCCESS" : "LEDVIZ_FAILED";
  std::lock_guard lock(session_mutex_);
  // Unlike log, this drops the record without a warning while no file is open.
  if (session_.fd < 0) return;
  const std::string line = "[" + withMillis(clock_.now()) + "] [" + padRight(status, 10) + "] " +
                           type + " | Command: " + command + " | Params: " + pairs +
                           " | Response: " + response + "\n";
  writeLocked(session_, line, nullptr);
}

// Fills the list in memory only; it works without an open file and whatever the logging settings
// are. Beyond kMaxCommandEntries the oldest entries go first.
void Logging::addCommandEntry(const std::string& type, const std::string& command,
                              const std::string& params_text, bool success,
                              const std::string& response) {
  LogEntry entry{clock_.now(), "", type, command, params_text + " - " + response, success};
  std::lock_guard lock(entries_mutex_);
  entries_.push_back(std::move(entry));
  while (entries_.size() > kMaxCommandEntries) entries_.pop_front();
}

// Does nothing while the playback log is closed or switched off, so callers need not check. The
// time is taken under the lock, which keeps the lines in order.
void Logging::logPlayback(const std::string& text) {
  std::lock_guard lock(playback_mutex_);
  if (playback_.fd < 0) return;
  writeLocked(playback_, core::formatLocal(clock_.now(), "%d/%m/%y %H:%M:%S") + " " + text + "\n",
              nullptr);
}

// A copy, oldest entry first, so the caller can go through it while others add or clear.
std::vector<LogEntry> Logging::commandLog() const {
  std::lock_guard lock(entries_mutex_);
  return {entries_.begin(), entries_.end()};
}

void Logging::clearCommandLog() {
  std::lock_guard lock(entries_mutex_);
  entries_.clear();
}

std::map<std::string, std::string> Logging::logPaths() const {
  std::lock_guard lock(session_mutex_);
  // Both keys exist even without a session, so a caller can look them up without a test.
  if (session_.fd < 0) return {{"logs", ""}, {"current", ""}};
  return {{"logs", preferredFolder().string()}, {"current", session_.path.string()}};
}

Result<std::vector<std::string>> Logging::recentLines(int count) const {
  std::filesystem::path path;
  {
    std::lock_guard lock(session_mutex_);
    if (session_.fd < 0) return fail("no active session log");
    path = session_.path;
  }
  // Read without the lock: lines are appended whole, and writers must not wait for a reader.
  std::FILE* in = std::fopen(path.c_str(), "re");
  if (in == nullptr) return std::unexpected(osError("open", path, errno));
  std::deque<std::string> tail;
  // Zero and negative counts become 0 and give an empty list; a plain cast would turn -1 into a
  // huge number.
  const size_t keep = count > 0 ? static_cast<size_t>(count) : 0;
  // getline allocates this buffer and enlarges it when a line needs more, so it is freed once,
  // after the loop.
  char* buffer = nullptr;
  size_t capacity = 0;
  for (ssize_t n; (n = ::getline(&buffer, &capacity, in)) >= 0;) {
    std::string_view line(buffer, static_cast<size_t>(n));
    // The line feed goes first, which uncovers a carriage return before it: "abc\r\n" becomes
    // "abc".
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kMaxLineLength) break;
    if (keep == 0) continue;
    tail.emplace_back(line);
    // Keeps a sliding window, so memory depends on the count and not on the file size: with 2
    // wanted, the lines a, b, c leave b and c.
    if (tail.size() > keep) tail.pop_front();
  }
  std::free(buffer);
  std::fclose(in);
  return std::vector<std::string>(tail.begin(), tail.end());
}

void Logging::testLogging() {
  if (!sessionOpen()) {
    print("ERROR: SessionLogger is nil!");
    return;
  }
  log("TEST", "This is a test log entry");
  log("TEST", "Current time: " + core::formatLocal(clock_.now(), "%H:%M:%S"));
  print("Test log entries written");
}

Result<> Logging::updateSettings(bool command_logging, bool playback_logging, ConfigStore& config) {
  // Stopped before the files close; open starts it again only if playback logging is switched on.
  stopMonitorIfRunning();
  closeFiles();

  // The result is held back instead of returned at once: the files are closed by now, and an early
  // return would leave logging off. A failed save thus still applies the new settings to this run.
  auto stored = [&]() -> Result<> {
    config.writeDefaultIfMissing();
    auto current = config.load();
    if (!current) return std::unexpected(current.error());
    current->enable_command_logging = command_logging;
    current->enable_playback_logging = playback_logging;
    return config.save(*current);
  }();

  // An error from opening wins over one from saving; the save error is returned only when the logs
  // are running again.
  if (auto opened = open({command_logging, playback_logging}); !opened) return opened;
  return stored;
}

}  // namespace cuvelo::app
