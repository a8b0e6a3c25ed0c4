#pragma once

// The HTTP server the hosts and subsystems that serve pages build on: httplib parses and routes
// the requests, over connections this server accepts and serves itself, one thread each (not a
// fixed pool), so that event streams, slow clients and handlers that wait never take the thread
// another request needs.
//
// Its guards, each a parameter (HttpServerLimits):
// - at most `max_connections` at once, of which at most `max_unproven` that have not (yet) been
//   admitted with `proven` set (shown their credential). When either bound is reached, a newcomer
//   takes the slot of the oldest unproven connection; only when every connection is proven is
//   the newcomer refused (503 and closed);
// - a request (line, headers, body) must arrive whole within `arrival` of its first byte; one
//   that does not gets 400 and its connection ends. A kept-alive connection may idle `idle`
//   between requests;
// - the admission check runs on the request line and headers alone, before a byte of the body
//   is read; it names the body limit of an admitted request (413 beyond, from the declared
//   length alone). A refused request that carries a body ends its connection: what follows on
//   the socket is not a request;
// - every accepted socket sends without delay (TCP_NODELAY).
//
// Answers go out as their handlers wrote them unless the server is told to compress per request
// (ReplyCompression): on loopback compressing gains nothing and costs most of a large answer's
// time (a 5.4 MB reply takes 1.7 s with brotli against 0.17 s plain). A handler may still serve
// bytes compressed beforehand (serveAsset()).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "net/assets.h"
#include "platform/error.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace cuvelo::net {

struct HttpServerLimits {
  size_t max_connections = 512;
  // A quarter of the slots stays for connections that showed their credential.
  size_t max_unproven = 384;
  std::chrono::milliseconds arrival{10000};
  std::chrono::milliseconds idle{10000};
  // Request line and headers together; httplib itself allows 8 KiB per line.
  size_t max_head = 64 * 1024;
  // The body limit of the largest route; the admission check names each request's own.
  size_t max_body = 1024 * 1024;
  size_t max_requests_per_connection = 10000;
  // The text of the 503 a newcomer gets when every slot is taken by a proven connection.
  std::string busy_text = "too many connections";
};

// What the admission check decided about a request whose body is still unread.
struct Admission {
  // Serve it (the routes run); otherwise the check has written the answer into the response.
  bool serve = false;
  // The request showed its credential: its connection's slot is never taken for a newcomer.
  bool proven = false;
  // Bytes of body a served request may carry.
  size_t body_limit = 0;
};

using AdmissionCheck = std::function<Admission(const httplib::Request&, httplib::Response&)>;

// Whether httplib compresses an answer by the client's Accept-Encoding and the answer's type
// (text, JSON, XML, JavaScript; brotli before gzip, at a high level).
enum class ReplyCompression {
  Off,  // every answer goes out as its handler wrote it
  PerRequest,
};

// Whether the client accepts `coding` ("br", "gzip"; "q=0" refuses it) for an answer compressed
// beforehand. Always false on a server that compresses per request: httplib would compress such
// an answer again.
bool acceptsEncoding(const httplib::Request& req, std::string_view coding);

// Answers with `asset`: the form compressed at build time that the client accepts (brotli before
// gzip), with its Content-Encoding, else the plain bytes; "Vary: Accept-Encoding" wherever a
// compressed form exists, so that a cache keeps the forms apart.
void serveAsset(const httplib::Request& req, httplib::Response& res, const Asset& asset);

class HttpServer {
 public:
  struct Connection;  // one accepted connection (http_server.cpp)

  HttpServer(HttpServerLimits limits, AdmissionCheck check,
             ReplyCompression compression = ReplyCompression::Off);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Where the routes, default headers and handlers go; set them before run().
  httplib::Server& routes();

  // Binds `address`:`port` (an IPv4 address; port 0 picks a free one) and answers the port.
  Result<int> bind(const std::string& address, int port);
  // Serves until stop(); call after bind(). Open connections end before it returns.
  void run();
  void stop();

  int port() const { return port_; }
  const HttpServerLimits& limits() const { return limits_; }
  // How long a request may take to arrive, for requests that start from now on.
  void setRequestDeadline(std::chrono::milliseconds deadline) { arrival_ = deadline; }

 private:
  class Server;

  Admission admit(const httplib::Request& req, httplib::Response& res);
  void serveConnection(const std::shared_ptr<Connection>& connection);
  void reapConnections();  // connections_mutex_ held
  // Whether a newcomer may be served, cutting the oldest unproven connection when the bounds
  // are reached; connections_mutex_ held.
  bool makeRoom();

  const HttpServerLimits limits_;
  const AdmissionCheck admit_;
  std::unique_ptr<Server> server_;
  std::atomic<std::chrono::milliseconds> arrival_;
  int port_ = 0;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_ = false;

  std::mutex connections_mutex_;
  std::list<std::shared_ptr<Connection>> connections_;
};

}  // namespace cuvelo::net
