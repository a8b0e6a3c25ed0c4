/*
 * Checks the rules that turn a method, URL, body and content type into a request, first on the
 * built request itself and then on what arrives over the network. The table and the refusal test
 * only look at the result of genericRequest. The later tests start a local HTTP server on its own
 * thread, send through net::httpRequest and compare what the server recorded or what came back.
 */
#include "vmix/http_request.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace cuvelo::vmix {
namespace {

using namespace std::chrono_literals;

// The first row of strings goes into genericRequest, the second is what the built request must
// hold.
struct RuleCase {
  const char* name;
  std::string method, url, body, content_type;
  std::string sent_method, sent_url, sent_body, sent_type;
};

// Methods are trimmed and put in capitals, so " post " becomes "POST". A content type survives
// only next to a body that is sent: POST with "{}" and no type gets application/json, while PATCH
// with an empty body loses its text/plain.
const RuleCase kRuleCases[] = {
    {"post_without_scheme", " post ", "example.test/hook", "{}", "", "POST",
     "http://example.test/hook", "{}", "application/json"},
    {"empty_method_is_get", "", "http://example.test/", "", "", "GET", "http://example.test/", "",
     ""},
    {"get_drops_body_and_type", "GET", "http://example.test/", "{}", "text/plain", "GET",
     "http://example.test/", "", ""},
    {"delete_drops_body", "delete", "https://example.test/x", "{}", "", "DELETE",
     "https://example.test/x", "", ""},
    {"put_keeps_given_type", "PUT", "https://example.test/x", "a=1",
     "application/x-www-form-urlencoded", "PUT", "https://example.test/x", "a=1",
     "application/x-www-form-urlencoded"},
    {"patch_without_body_has_no_type", "PATCH", "http://example.test/x", "", "text/plain", "PATCH",
     "http://example.test/x", "", ""},
    {"scheme_in_capitals_gets_prefix", "GET", "HTTPS://example.test/", "", "", "GET",
     "http://HTTPS://example.test/", "", ""},
    {"url_trimmed", "GET", "  https://example.test/x \n", "", "", "GET", "https://example.test/x",
     "", ""},
};

class GenericRequestRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(GenericRequestRules, Builds) {
  const auto& c = GetParam();
  auto request = genericRequest(c.method, c.url, c.body, c.content_type);
  ASSERT_TRUE(request) << request.error().message();
  EXPECT_EQ(request->method, c.sent_method);
  EXPECT_EQ(request->url, c.sent_url);
  EXPECT_EQ(request->body, c.sent_body);
  EXPECT_EQ(request->content_type, c.sent_type);
  // The caller passes neither limit, so these are the defaults of every row: ten seconds and 1
  // MiB, 1,048,576 bytes.
  EXPECT_EQ(request->timeout, 10s);
  EXPECT_EQ(request->max_body, 1024u * 1024u);
}

INSTANTIATE_TEST_SUITE_P(All, GenericRequestRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(GenericRequest, RefusesWhatCannotBeSent) {
  struct Case {
    // An empty error marks a case that must succeed.
    std::string method, url, error;
  };
  const Case cases[] = {
      {"GET", "", "HTTPRequest without URL"},
      {"POST", " \t ", "HTTPRequest without URL"},
      {"GE T", "http://example.test/", "invalid method \"GE T\""},
      {"GET\n", "http://example.test/", ""},  // trimmed: valid
      {"GET", "http://example.test/a b",
       "invalid URL \"http://example.test/a b\": blanks and control characters cannot be part "
       "of a URL"},
  };
  for (const auto& c : cases) {
    auto request = genericRequest(c.method, c.url, "", "");
    if (c.error.empty()) {
      EXPECT_TRUE(request) << c.method;
    } else {
      // The message can only be read from a failed result, so the test stops here if the request
      // was built.
      ASSERT_FALSE(request) << c.method << " " << c.url;
      EXPECT_EQ(request.error().message(), c.error);
    }
  }
}

TEST(GenericRequest, StatusFromFourHundredIsAnError) {
  // Having no error is nullopt, not an empty text; 399 and 400 fix both sides of the limit.
  EXPECT_EQ(statusError(204), std::nullopt);
  EXPECT_EQ(statusError(399), std::nullopt);
  EXPECT_EQ(statusError(400), "HTTP 400: Bad Request");
  EXPECT_EQ(statusError(404), "HTTP 404: Not Found");
  EXPECT_EQ(statusError(500), "HTTP 500: Internal Server Error");
}

// What a web service receives from the built requests.
class Receiver {
 public:
  struct Seen {
    std::string method, body, content_type;
    // get_header_value gives an empty string for a missing header too, so presence is recorded
    // separately.
    bool has_type = false;
  };

  Receiver() {
    // Runs on the server's threads while the test thread reads through seen(), so both sides take
    // the mutex.
    const auto record = [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The inner block releases the lock before the answer is built, which for /big means
        // filling 3 MiB.
        std::lock_guard lock(mutex_);
        seen_ = {req.method, req.body, req.get_header_value("Content-Type"),
                 req.has_header("Content-Type")};
      }
      if (req.path == "/big") {
        res.set_content(std::string(3 * 1024 * 1024, 'x'), "application/octet-stream");
      } else {
        res.status = 204;
      }
    };
    server_.Get(".*", record);
    server_.Post(".*", record);
    server_.Put(".*", record);
    server_.Patch(".*", record);
    server_.Delete(".*", record);
    // The client keeps its connection open; a short keep-alive lets stop() return soon.
    server_.set_keep_alive_timeout(1);
    // Binding comes before the thread starts, so the port is known as soon as the constructor ends
    // and url() can use it. Waiting for is_running() then keeps a test from sending, or the
    // destructor from stopping, too early.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread that is
  // still joinable would end the whole program.
  ~Receiver() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "127.0.0.1:" + std::to_string(port_) + path;
  }
  Seen seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  Seen seen_;
};

// Builds and sends one request and returns what the server recorded for it. The record is stored
// before the server answers, so it is complete once httpRequest has returned a response.
Receiver::Seen send(const Receiver& receiver, const std::string& method, const std::string& path,
                    const std::string& body, long expected_status) {
  auto request = genericRequest(method, receiver.url(path), body, "");
  EXPECT_TRUE(request);
  // ASSERT macros need a void function, so the failure is noted by EXPECT and the function leaves
  // by hand before the dereference.
  if (!request) return {};
  request->timeout = 5s;
  auto response = net::httpRequest(*request);
  EXPECT_TRUE(response) << response.error().message();
  if (response) {
    EXPECT_EQ(response->status, expected_status);
  }
  return receiver.seen();
}

TEST(GenericRequest, ServiceReceivesBodyOnlyWhereTheRulesSendIt) {
  Receiver receiver;
  auto post = send(receiver, " post ", "/hook", "{\"go\":1}", 204);
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, "{\"go\":1}");
  EXPECT_EQ(post.content_type, "application/json");

  // The same body goes in as for POST, but GET must arrive with neither body nor Content-Type
  // header.
  auto get = send(receiver, "get", "/hook", "{\"go\":1}", 204);
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.body, "");
  EXPECT_FALSE(get.has_type);

  auto put = send(receiver, "PUT", "/hook", "a=1", 204);
  EXPECT_EQ(put.body, "a=1");
  EXPECT_EQ(put.content_type, "application/json");

  auto remove = send(receiver, "DELETE", "/hook", "{\"go\":1}", 204);
  EXPECT_EQ(remove.method, "DELETE");
  EXPECT_EQ(remove.body, "");
}

TEST(GenericRequest, LargeAnswerStillGivesItsStatus) {
  Receiver receiver;
  auto request = genericRequest("GET", receiver.url("/big"), "", "");
  ASSERT_TRUE(request);
  auto response = net::httpRequest(*request);
  ASSERT_TRUE(response) << response.error().message();
  // The handler for /big sets no status, so the library answers 200.
  EXPECT_EQ(response->status, 200);
  // An answer of 3,145,728 bytes is cut at the limit instead of failing the request, so the status
  // can still be judged.
  EXPECT_EQ(response->body.size(), kGenericBodyLimit);
}

}  // namespace
}  // namespace cuvelo::vmix
