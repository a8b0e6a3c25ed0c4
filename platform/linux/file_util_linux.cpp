#include "platform/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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

Result<> writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                             unsigned mode) {
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string tmp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return std::unexpected(osError("create", tmp, errno));

  const mode_t mask = ::umask(0);
  ::umask(mask);
  auto result = [&]() -> Result<> {
    if (::fchmod(fd, static_cast<mode_t>(mode) & ~mask) != 0) {
      return std::unexpected(osError("chmod", tmp, errno));
    }
    size_t written = 0;
    if (auto w = writeAll(fd, content, path, written); !w) return w;
    if (::fsync(fd) != 0) return std::unexpected(osError("sync", path, errno));
    return {};
  }();
  if (::close(fd) != 0 && result) result = std::unexpected(osError("close", path, errno));
  if (result && ::rename(tmp.c_str(), path.c_str()) != 0) {
    result = std::unexpected(osError("rename", path, errno));
  }
  if (!result) {
    ::unlink(tmp.c_str());
    return result;
  }
  // Make the rename itself durable.
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace cuvelo::platform
