#include "net/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <thread>

namespace cuvelo::net {
namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// One wait for a socket to become readable or writable.
constexpr auto kSocketWait = 5s;

// Waits until `fd` is ready for `events` or `deadline` passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// The declared body length; chunked bodies count as unknown (nullopt) and are held to the
// limit while they are read.
std::optional<uint64_t> declaredLength(const httplib::Request& req) {
  const std::string text = req.get_header_value("Content-Length");
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

bool hasBody(const httplib::Request& req) {
  const auto length = declaredLength(req);
  return req.has_header("Transfer-Encoding") || (length && *length > 0) ||
         (!length && req.has_header("Content-Length"));
}

void plain(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// httplib picks an answer's compression from the request's Accept-Encoding alone: it has no
// switch for it and compresses again over a Content-Encoding the handler set. Moved aside under
// this name before routing, the header no longer reaches that choice, and acceptsEncoding()
// still reads what the client accepts.
constexpr const char* kAcceptedEncodings = "Cuvelo-Accept-Encoding";

void setEncodingsAside(httplib::Request& req, ReplyCompression compression) {
  // A client's own header of that name would make serveAsset() claim an encoding.
  req.headers.erase(kAcceptedEncodings);
  if (compression == ReplyCompression::PerRequest) return;
  std::string accepted;
  const auto [first, last] = req.headers.equal_range("Accept-Encoding");
  for (auto it = first; it != last; ++it) {
    if (!accepted.empty()) accepted += ", ";
    accepted += it->second;
  }
  req.headers.erase("Accept-Encoding");
  if (!accepted.empty()) req.headers.emplace(kAcceptedEncodings, std::move(accepted));
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether an item of Accept-Encoding ("br", "gzip;q=0.5", "*;q=0") admits its coding: any
// weight above 0, or none given.
bool weighsAboveZero(std::string_view params) {
  while (!params.empty()) {
    const auto semicolon = params.find(';');
    const std::string_view param = trimmed(params.substr(0, semicolon));
    params =
        semicolon == std::string_view::npos ? std::string_view() : params.substr(semicolon + 1);
    if (param.size() < 2 || std::tolower(static_cast<unsigned char>(param[0])) != 'q' ||
        param[1] != '=') {
      continue;
    }
    double q = 0;
    const std::string_view value = param.substr(2);
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
    return ec == std::errc() && end == value.data() + value.size() && q > 0;
  }
  return true;
}

}  // namespace

bool acceptsEncoding(const httplib::Request& req, std::string_view coding) {
  const std::string list = req.get_header_value(kAcceptedEncodings);
  std::optional<bool> named;
  std::optional<bool> any;  // "*": every coding not named
  std::string_view rest = list;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const auto semicolon = item.find(';');
    const std::string_view name = trimmed(item.substr(0, semicolon));
    const bool accepted =
        semicolon == std::string_view::npos || weighsAboveZero(item.substr(semicolon + 1));
    if (sameLetters(name, coding)) named = accepted;
    if (name == "*") any = accepted;
  }
  return named.value_or(any.value_or(false));
}

void serveAsset(const httplib::Request& req, httplib::Response& res, const Asset& asset) {
  std::string_view body = asset.data;
  if (!asset.brotli.empty() && acceptsEncoding(req, "br")) {
    body = asset.brotli;
    res.set_header("Content-Encoding", "br");
  } else if (!asset.gzip.empty() && acceptsEncoding(req, "gzip")) {
    body = asset.gzip;
    res.set_header("Content-Encoding", "gzip");
  }
  if (!asset.brotli.empty() || !asset.gzip.empty()) res.set_header("Vary", "Accept-Encoding");
  res.set_content(std::string(body), std::string(asset.mime));
}

// One accepted connection. Its thread owns the socket; stop() may only shut it down.
struct HttpServer::Connection {
  int fd = -1;
  std::string remote_ip;
  int remote_port = 0;
  std::thread thread;
  bool done = false;  // connections_mutex_

  // The request being read: its arrival deadline and how many more bytes it may bring.
  Clock::time_point deadline;
  size_t budget = 0;
  // Refused before its body was read: what follows on the socket is not a request.
  bool close_after = false;
  // The head of the request was read whole (admit() saw it); a request that never got that far
  // was cut by its deadline or was not HTTP, and the connection ends with it.
  bool head_in = false;
  // A request on it showed the token: its slot is never taken for a newcomer.
  std::atomic<bool> proven = false;
  bool cut = false;  // connections_mutex_: shut down to make room, its thread still ending

  std::array<char, 16 * 1024> buffer{};
  size_t begin = 0;
  size_t end = 0;
};

namespace {

thread_local HttpServer::Connection* t_connection = nullptr;

// httplib's view of a connection: reads stop at the request's deadline and budget.
class ConnectionStream final : public httplib::Stream {
 public:
  explicit ConnectionStream(HttpServer::Connection& c) : c_(c) {}

  bool is_readable() const override {
    return c_.begin < c_.end ||
           waitFor(c_.fd, POLLIN, std::min(c_.deadline, Clock::now() + kSocketWait));
  }
  bool is_writable() const override { return waitFor(c_.fd, POLLOUT, Clock::now() + kSocketWait); }

  ssize_t read(char* ptr, size_t size) override {
    if (c_.budget == 0) return -1;
    while (c_.begin == c_.end) {
      if (!waitFor(c_.fd, POLLIN, std::min(c_.deadline, Clock::now() + kSocketWait))) return -1;
      const ssize_t n = ::recv(c_.fd, c_.buffer.data(), c_.buffer.size(), 0);
      if (n == 0) return 0;
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return -1;
      }
      c_.begin = 0;
      c_.end = static_cast<size_t>(n);
    }
    const size_t n = std::min({size, c_.end - c_.begin, c_.budget});
    std::copy_n(c_.buffer.data() + c_.begin, n, ptr);
    c_.begin += n;
    c_.budget -= n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      const ssize_t n = ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (!is_writable()) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.remote_ip;
    port = c_.remote_port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      std::array<char, INET_ADDRSTRLEN> text{};
      ip = ::inet_ntop(AF_INET, &addr.sin_addr, text.data(), text.size());
      port = ntohs(addr.sin_port);
    }
  }
  socket_t socket() const override { return c_.fd; }

 private:
  HttpServer::Connection& c_;
};

}  // namespace

// httplib's routing and request parsing over connections this server accepts itself.
class HttpServer::Server final : public httplib::Server {
 public:
  explicit Server(ReplyCompression compression) : compression_(compression) {}

  bool serve(httplib::Stream& stream, bool last, bool& closed) {
    return process_request(stream, last, closed,
                           [this](httplib::Request& req) { setEncodingsAside(req, compression_); });
  }
  // httplib streams a response only while it believes it is listening.
  void setListening(int fd) { svr_sock_ = fd; }

 private:
  const ReplyCompression compression_;
};

HttpServer::HttpServer(HttpServerLimits limits, AdmissionCheck check, ReplyCompression compression)
    : limits_(std::move(limits)),
      admit_(std::move(check)),
      server_(std::make_unique<Server>(compression)),
      arrival_(limits_.arrival) {
  server_->set_payload_max_length(limits_.max_body);
  // What the answers announce; serveConnection() keeps to it.
  server_->set_keep_alive_timeout(
      std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits_.idle).count()));
  server_->set_keep_alive_max_count(limits_.max_requests_per_connection);
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return admit(req, res).serve ? httplib::Server::HandlerResponse::Unhandled
                                 : httplib::Server::HandlerResponse::Handled;
  });
  // A client expecting "100 Continue" is refused before it sends the body, not after.
  server_->set_expect_100_continue_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        return admit(req, res).serve ? 100 : res.status;
      });
}

HttpServer::~HttpServer() {
  stop();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

httplib::Server& HttpServer::routes() {
  return *server_;
}

Admission HttpServer::admit(const httplib::Request& req, httplib::Response& res) {
  Connection* connection = t_connection;
  if (connection != nullptr) connection->head_in = true;
  Admission admission = admit_(req, res);
  if (connection != nullptr && admission.proven) connection->proven = true;
  if (admission.serve) {
    const size_t limit = admission.body_limit;
    if (const auto length = declaredLength(req); length && *length > limit) {
      plain(res, 413, "request too large: at most " + std::to_string(limit) + " bytes");
      admission.serve = false;
    } else {
      // Chunked bodies carry framing besides the data; allow for it, the data limit stays
      // httplib's.
      if (connection != nullptr) connection->budget += limit + limit / 8 + 4096;
      return admission;
    }
  }
  // The body was not read: the connection cannot carry another request.
  if (connection != nullptr && hasBody(req)) {
    connection->close_after = true;
    res.set_header("Connection", "close");
  }
  return admission;
}

Result<int> HttpServer::bind(const std::string& address, int port) {
  const auto failed = [&] {
    return fail("cannot listen on " + address + ":" + std::to_string(port) +
                " (the port may be taken by another program)");
  };
  if (port < 0 || port > 65535 || listen_fd_ >= 0) return failed();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed();
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    ::close(fd);
    return failed();
  }
  addr.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return failed();
  }
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) {
    ::close(fd);
    return failed();
  }
  listen_fd_ = fd;
  server_->setListening(fd);
  port_ = ntohs(addr.sin_port);
  return port_;
}

void HttpServer::run() {
  while (!stopping_ && listen_fd_ >= 0) {
    std::array<pollfd, 2> fds{pollfd{listen_fd_, POLLIN, 0}, pollfd{wake_fd_, POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (stopping_) break;
    if ((fds[0].revents & POLLIN) == 0) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Replies are written in several segments; without this the last one waits ~40 ms for the
    // browser's delayed acknowledgement on every reused connection.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    std::array<char, INET_ADDRSTRLEN> text{};
    connection->remote_ip = ::inet_ntop(AF_INET, &peer.sin_addr, text.data(), text.size());
    connection->remote_port = ntohs(peer.sin_port);

    std::lock_guard lock(connections_mutex_);
    reapConnections();
    if (!makeRoom()) {
      const std::string& why = limits_.busy_text;
      const std::string busy =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: " +
          std::to_string(why.size()) +
          "\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n" + why;
      [[maybe_unused]] auto n = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
      ::close(fd);
      continue;
    }
    connections_.push_back(connection);
    connection->thread = std::thread([this, connection] { serveConnection(connection); });
  }
  // Whatever is still open ends now: idle and reading connections at once, calls once answered.
  std::list<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(connections_mutex_);
    for (auto& c : connections_) {
      if (!c->done) ::shutdown(c->fd, SHUT_RDWR);
    }
    open.swap(connections_);
  }
  for (auto& c : open) c->thread.join();
}

void HttpServer::reapConnections() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

bool HttpServer::makeRoom() {
  size_t open = 0;
  size_t unproven = 0;
  Connection* oldest = nullptr;
  for (const auto& c : connections_) {
    if (c->done || c->cut) continue;
    ++open;
    if (c->proven) continue;
    ++unproven;
    if (oldest == nullptr) oldest = c.get();
  }
  if (open < limits_.max_connections && unproven < limits_.max_unproven) return true;
  // Full: the connection that has waited longest without showing the token goes. The page's own
  // requests arrive whole in well under a millisecond on loopback, so a crowd of connections
  // that trickle or idle can no longer keep it out; slots of connections that showed the token
  // are never taken.
  if (oldest == nullptr) return false;
  ::shutdown(oldest->fd, SHUT_RDWR);
  oldest->cut = true;
  return true;
}

void HttpServer::serveConnection(const std::shared_ptr<Connection>& connection) {
  Connection& c = *connection;
  t_connection = &c;
  ConnectionStream stream(c);
  for (size_t count = 1; count <= limits_.max_requests_per_connection && !stopping_; ++count) {
    // Between requests the connection may idle; a new one must then arrive whole in time.
    if (c.begin == c.end && !waitFor(c.fd, POLLIN, Clock::now() + limits_.idle)) break;
    c.deadline = Clock::now() + arrival_.load();
    c.budget = limits_.max_head;
    c.close_after = false;
    c.head_in = false;
    bool closed = false;
    const bool ok = server_->serve(stream, count == limits_.max_requests_per_connection, closed);
    // httplib answers a head that did not arrive in time (or is not HTTP) with a 400 and would
    // read on: the next line would start a fresh deadline, and a client sending a line now and
    // then would keep the connection for ever.
    if (!ok || closed || c.close_after || !c.head_in) break;
  }
  t_connection = nullptr;
  std::lock_guard lock(connections_mutex_);
  ::close(c.fd);
  c.done = true;
}

void HttpServer::stop() {
  stopping_ = true;
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  }
}

}  // namespace cuvelo::net
