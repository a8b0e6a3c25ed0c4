#include "net/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace cuvelo::net {
namespace {

using namespace std::chrono_literals;

struct Server {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  Server() {
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(600ms);
      res.set_content("late", "text/plain");
    });
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(4096, 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100000, 'x'), "text/plain");
    });
    server.set_keep_alive_timeout(1);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~Server() {
    server.stop();
    thread.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

TEST(HttpClient, AnswersStatusBodyAndType) {
  Server s;
  HttpRequest post;
  post.method = "POST";
  post.url = s.url("/echo");
  post.body = "{\"a\":1}";
  post.content_type = "application/json";
  auto r = httpRequest(post);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->body, "application/json|{\"a\":1}");
  EXPECT_EQ(r->content_type, "text/plain");

  auto missing = httpGet(s.url("/nothing"), 2s);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  HttpRequest capped;
  capped.url = s.url("/big");
  capped.max_body = 10;
  EXPECT_EQ(httpRequest(capped)->body, std::string(10, 'x'));

  // An answer that never ends is cut at the limit, with its status, not at the time-out.
  HttpRequest endless;
  endless.url = s.url("/endless");
  endless.max_body = 100000;
  endless.timeout = 3s;
  auto stream = httpRequest(endless);
  ASSERT_TRUE(stream) << stream.error().message();
  EXPECT_EQ(stream->status, 200);
  EXPECT_EQ(stream->body.size(), 100000u);

  HttpRequest empty_post;
  empty_post.method = "POST";
  empty_post.url = s.url("/echo");
  EXPECT_EQ(httpRequest(empty_post)->body, "|") << "no content type without one given";
}

TEST(HttpClient, FailsOnTimeOutRefusalAndForeignSchemes) {
  Server s;
  auto late = httpGet(s.url("/slow"), 200ms);
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().message().find("timed out"), std::string::npos) << late.error().message();
  auto refused = httpGet("http://127.0.0.1:1/api", 2s);
  ASSERT_FALSE(refused);
  auto file = httpGet("file:///etc/hostname", 2s);
  ASSERT_FALSE(file);
  EXPECT_EQ(reasonPhrase(500), "Internal Server Error");
}

}  // namespace
}  // namespace cuvelo::net
