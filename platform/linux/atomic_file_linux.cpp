#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace cuvelo::platform {
namespace {

std::string reason(const char* op, const std::filesystem::path& path) {
  return std::string(op) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

Result<> writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                             unsigned mode) {
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string tmp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return fail(reason("create", tmp));

  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode) & ~mask) == 0;
  std::string error = ok ? std::string() : reason("chmod", tmp);
  const char* data = content.data();
  size_t left = content.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      error = reason("write", path);
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = reason("sync", path);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = reason("close", path);
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = reason("rename", path);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(error);
  }
  // Make the rename itself durable.
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(reason("open", path));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(reason("read", path));
  return text.str();
}

}  // namespace cuvelo::platform
