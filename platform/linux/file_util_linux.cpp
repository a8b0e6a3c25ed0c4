#include "platform/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <random>
#include <system_error>
#include <vector>

namespace cuvelo::platform {

Error osError(std::string_view op, const std::filesystem::path& path, int err) {
  return Error(std::string(op) + " " + path.string() + ": " + std::generic_category().message(err));
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(osError("open", path, errno));
  std::string data;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(osError("read", path, err));
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

Result<> writeAll(int fd, std::string_view data, const std::filesystem::path& path,
                  size_t& written) {
  written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(osError("write", path, errno));
    }
    written += static_cast<size_t>(n);
  }
  return {};
}

Result<> writeWholeFile(const std::filesystem::path& path, std::string_view data, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(osError("open", path, errno));
  auto result = [&]() -> Result<> {
    // O_CREAT leaves the mode of an existing file alone; a settings file must not stay readable
    // by others because an earlier version left it so.
    if (::fchmod(fd, mode) != 0) return std::unexpected(osError("chmod", path, errno));
    size_t written = 0;
    if (auto w = writeAll(fd, data, path, written); !w) return w;
    if (::fsync(fd) != 0) return std::unexpected(osError("sync", path, errno));
    return {};
  }();
  if (::close(fd) != 0 && result) result = std::unexpected(osError("close", path, errno));
  return result;
}

Result<std::filesystem::path> resolveWriteTarget(const std::filesystem::path& path) {
  // 40 links, as the kernel allows in one path lookup.
  constexpr int kMaxLinks = 40;
  std::filesystem::path current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st {};
    // Anything but a link (a file, nothing yet, or a folder we cannot look into) is the target;
    // creating the temporary file beside it reports what is wrong with it.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
      if (n < 0) return std::unexpected(osError("create", path, errno));
      if (static_cast<size_t>(n) < text.size()) {
        text.resize(static_cast<size_t>(n));
        break;
      }
      text.resize(text.size() * 2);  // the link changed since lstat and grew
    }
    const std::filesystem::path next(text);
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return std::unexpected(osError("create", path, ELOOP));
}

namespace {

constexpr std::string_view kTempAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kTempSuffixLength = 6;

std::string randomSuffix() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, kTempAlphabet.size() - 1);
  std::string suffix(kTempSuffixLength, '\0');
  for (auto& c : suffix) c = kTempAlphabet[pick(generator)];
  return suffix;
}

// ".<target name>." followed by exactly six letters or digits: our temporary files, nothing else.
bool isTempNameOf(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempSuffixLength || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return kTempAlphabet.find(c) != std::string_view::npos; });
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds an exclusive flock on its temporary file from the moment the name is claimed
// until after the rename; the kernel drops it when the writer dies, also by SIGKILL. So a
// temporary file we can lock belongs to nobody alive, however young it is, and a concurrent
// writer's live one (another Cuvelo process saving the same plan) is never touched. No age limit
// is needed, and none is used: the next save after a kill must leave the folder clean.
void removeStaleTempFiles(int dir_fd, std::string_view prefix) {
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(dir)) {
    if (isTempNameOf(entry->d_name, prefix)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(dir);

  for (const auto& name : candidates) {
    const int fd =
        ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named)) {
      ::unlinkat(dir_fd, name.c_str(), 0);
    }
    ::close(fd);
  }
}

// Claims a fresh temporary name beside the target, created with `mode` (the kernel applies the
// umask) and locked. Returns the descriptor and fills `name`.
Result<int> createLockedTemp(int dir_fd, std::string_view prefix, unsigned mode,
                             const std::filesystem::path& asked, std::string& name) {
  // Each try fails only on a name clash or a sweeper holding the fresh file; 100 in a row do not
  // happen by chance.
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    name = std::string(prefix) + randomSuffix();
    const int fd = ::openat(dir_fd, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                            static_cast<mode_t>(mode));
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return std::unexpected(osError("create", asked, errno));
    }
    // Between the create and the lock another writer's sweep may have locked and removed the
    // file: it is ours only if we hold the lock and the name still leads to it.
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named)) {
      return fd;
    }
    ::close(fd);
  }
  return std::unexpected(osError("create", asked, EEXIST));
}

}  // namespace

Result<> writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                             unsigned mode, ModeRule rule) {
  return writeFileAtomically(
      path, [content](const ContentSink& sink) { sink(content); }, mode, rule);
}

Result<> writeFileAtomically(const std::filesystem::path& path, const ContentWriter& produce,
                             unsigned mode, ModeRule rule) {
  auto resolved = resolveWriteTarget(path);
  if (!resolved) return std::unexpected(resolved.error());
  const std::filesystem::path& target = *resolved;
  const auto dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string target_name = target.filename().string();
  const std::string prefix = "." + target_name + ".";

  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return std::unexpected(osError("create", path, errno));

  struct stat existing {};
  const bool exists = ::fstatat(dir_fd, target_name.c_str(), &existing, 0) == 0;

  std::string tmp;
  auto fd = createLockedTemp(dir_fd, prefix, mode & 07777, path, tmp);
  if (!fd) {
    ::close(dir_fd);
    return std::unexpected(fd.error());
  }

  std::exception_ptr thrown;
  auto result = [&]() -> Result<> {
    if (rule == ModeRule::Exactly) {
      if (::fchmod(*fd, static_cast<mode_t>(mode)) != 0) {
        return std::unexpected(osError("chmod", path, errno));
      }
    } else if (exists && S_ISREG(existing.st_mode)) {
      // The owner can only be kept by a privileged process, the group by a member of it; either
      // failing leaves the file ours, still with the old mode.
      if (::fchown(*fd, existing.st_uid, existing.st_gid) != 0 &&
          ::fchown(*fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        // not ours to give away: the new file stays ours and our group's
      }
      if (::fchmod(*fd, existing.st_mode & 07777) != 0) {
        return std::unexpected(osError("chmod", path, errno));
      }
    }
    Result<> written;
    try {
      produce([&](std::string_view piece) {
        size_t count = 0;
        if (written) written = writeAll(*fd, piece, path, count);
        return written.has_value();
      });
    } catch (...) {
      // Thrown again once the temporary file is gone: the old file stays as it was.
      thrown = std::current_exception();
      return std::unexpected(Error("write " + path.string() + ": interrupted"));
    }
    if (!written) return written;
    if (::fsync(*fd) != 0) return std::unexpected(osError("sync", path, errno));
    if (::renameat(dir_fd, tmp.c_str(), dir_fd, target_name.c_str()) != 0) {
      return std::unexpected(osError("rename", path, errno));
    }
    return {};
  }();
  if (!result) ::unlinkat(dir_fd, tmp.c_str(), 0);
  // Closing drops the lock; until here a sweep by another writer leaves the file alone.
  if (::close(*fd) != 0 && result) result = std::unexpected(osError("close", path, errno));
  if (result) {
    ::fsync(dir_fd);  // makes the rename itself durable
    removeStaleTempFiles(dir_fd, prefix);
  }
  ::close(dir_fd);
  if (thrown) std::rethrow_exception(thrown);
  return result;
}

}  // namespace cuvelo::platform
