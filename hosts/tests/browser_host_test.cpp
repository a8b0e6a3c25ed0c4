#include "hosts/browser/browser_host.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace cuvelo::hosts {
namespace {

using bridge::json;
using namespace std::chrono_literals;

// A browser host on a free loopback port, served from a thread of its own.
struct Running {
  bridge::Bridge bridge{4, 64};
  BrowserHost host{bridge, "secret-token"};
  std::thread thread;

  Running() {
    EXPECT_TRUE(host.bind(0).has_value());
    thread = std::thread([this] { host.run(); });
    // The host answers once listening; bound already, so requests queue until then.
  }
  ~Running() {
    host.stop();
    thread.join();
    bridge.stop();
  }
  httplib::Client client(bool with_token = true) {
    httplib::Client c("127.0.0.1", host.port());
    c.set_read_timeout(5s);
    if (with_token) c.set_bearer_token_auth("secret-token");
    return c;
  }
};

// Reads Server-Sent Events of one connection into a list, until told to stop.
struct EventReader {
  std::mutex mutex;
  std::condition_variable cv;
  std::string text;
  httplib::Client client;
  std::thread thread;

  explicit EventReader(int port) : client("127.0.0.1", port) {
    client.set_bearer_token_auth("secret-token");
    client.set_read_timeout(20s);
    thread = std::thread([this] {
      client.Get("/bridge/events", [this](const char* data, size_t len) {
        std::lock_guard lock(mutex);
        text.append(data, len);
        cv.notify_all();
        return true;
      });
    });
  }
  // Waits until the stream holds `needle`.
  bool waitFor(const std::string& needle) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 5s, [&] { return text.find(needle) != std::string::npos; });
  }
  ~EventReader() {
    client.stop();
    thread.join();
  }
};

TEST(BrowserHost, RefusesRequestsWithoutTheToken) {
  Running r;
  auto anonymous = r.client(false);
  for (const char* path : {"/", "/bridge/events", "/index.html"}) {
    auto res = anonymous.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 401) << path;
  }
  auto call = anonymous.Post("/bridge/call", R"({"name":"Ping","args":[]})", "application/json");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 401);
  auto wrong = anonymous.Get("/?token=secret-tokeN");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
}

TEST(BrowserHost, TheTokenInTheAddressSetsTheCookie) {
  Running r;
  auto c = r.client(false);
  auto res = c.Get("/?token=secret-token");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  const std::string cookie = res->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("cuvelo_token=secret-token"), std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  auto page = c.Get("/", {{"Cookie", "theme=dark; cuvelo_token=secret-token"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<"), std::string::npos);
}

TEST(BrowserHost, RefusesAForeignOrigin) {
  Running r;
  auto c = r.client();
  auto foreign = c.Post("/bridge/call", {{"Origin", "http://evil.example"}},
                        R"({"name":"Ping","args":[]})", "application/json");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  const std::string own = "http://127.0.0.1:" + std::to_string(r.host.port());
  r.bridge.add("Ping", [] { return std::string("pong"); });
  auto same =
      c.Post("/bridge/call", {{"Origin", own}}, R"({"name":"Ping","args":[]})", "application/json");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
}

TEST(BrowserHost, CallsAnswerWithResultOrError) {
  Running r;
  r.bridge.add("Add", [](int a, int b) { return a + b; });
  auto c = r.client();
  auto ok = c.Post("/bridge/call", R"({"name":"Add","args":[2,3]})", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(json::parse(ok->body), json::parse(R"({"ok":true,"result":5})"));
  auto bad = c.Post("/bridge/call", R"({"name":"Add","args":[2,"3"]})", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(json::parse(bad->body)["ok"], false);
  EXPECT_NE(json::parse(bad->body)["error"].get<std::string>().find("expected an integer"),
            std::string::npos);
  auto garbage = c.Post("/bridge/call", "{", "application/json");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 400);
}

// Text from vMix or a file that is not UTF-8 still reaches the page: as U+FFFD, in a reply with
// a value (not a 500 with an empty body) and in an event (not an exception on the emitter).
TEST(BrowserHost, TextThatIsNotUtf8ArrivesWithReplacement) {
  Running r;
  r.bridge.add("Title", [] { return std::string("Input\xe9 1"); });
  r.bridge.add("Fails", []() -> Result<int> { return fail("no file Caf\xe9"); });
  auto c = r.client();
  auto title = c.Post("/bridge/call", R"({"name":"Title","args":[]})", "application/json");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->status, 200);
  EXPECT_EQ(json::parse(title->body), (json{{"ok", true}, {"result", "Input\xef\xbf\xbd 1"}}));
  auto fails = c.Post("/bridge/call", R"({"name":"Fails","args":[]})", "application/json");
  ASSERT_TRUE(fails);
  EXPECT_EQ(json::parse(fails->body)["error"], "no file Caf\xef\xbf\xbd");

  EventReader events(r.host.port());
  ASSERT_TRUE(events.waitFor(": connected"));
  r.bridge.events().emit("vmix-acts", json{{"Input\xe9", "1"}});
  r.bridge.events().emit("file-saved", json("/plans/a.cuvelo"));
  EXPECT_TRUE(events.waitFor("event: vmix-acts\ndata: {\"Input\xef\xbf\xbd\":\"1\"}\n\n"));
  EXPECT_TRUE(events.waitFor("event: file-saved\n"));
}

TEST(BrowserHost, EventsTravelBothWays) {
  Running r;
  EventReader events(r.host.port());
  ASSERT_TRUE(events.waitFor(": connected"));
  r.bridge.events().emit("file-saved", json("/plans/a.cuvelo"));
  r.bridge.events().emit("plan-modified");
  EXPECT_TRUE(events.waitFor("event: file-saved\ndata: \"/plans/a.cuvelo\"\n\n"));
  EXPECT_TRUE(events.waitFor("event: plan-modified\ndata: \n\n"));

  std::promise<json> heard;
  r.bridge.events().once("dom-ready", [&](const bridge::EventBus::Value& v) {
    heard.set_value(v.value_or(json("none")));
  });
  auto c = r.client();
  auto res = c.Post("/bridge/emit", R"({"name":"dom-ready"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  auto fut = heard.get_future();
  ASSERT_EQ(fut.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(fut.get(), json("none"));
}

TEST(BrowserHost, DialogsAreAskedOfThePageAndWaitForItsAnswer) {
  Running r;
  // Without a page nobody could answer: the dialog fails at once instead of hanging.
  auto none = r.host.message({platform::DialogKind::Warning, "T", "M", "", ""});
  ASSERT_FALSE(none.has_value());

  EventReader events(r.host.port());
  ASSERT_TRUE(events.waitFor(": connected"));
  auto answer = std::async(std::launch::async, [&] {
    return r.host.message({platform::DialogKind::Question, "Ungespeicherte Änderungen",
                           "Möchten Sie vor dem Beenden speichern?", "Ja", "Nein"});
  });
  ASSERT_TRUE(events.waitFor("event: host-dialog\n"));
  std::string data;
  {
    std::lock_guard lock(events.mutex);
    const auto at = events.text.find("event: host-dialog\ndata: ") + 25;
    data = events.text.substr(at, events.text.find('\n', at) - at);
  }
  const json dialog = json::parse(data);
  EXPECT_EQ(dialog["kind"], "question");
  EXPECT_EQ(dialog["title"], "Ungespeicherte Änderungen");
  EXPECT_EQ(dialog["buttons"], json::parse(R"(["Ja","Nein"])"));
  EXPECT_EQ(dialog["defaultButton"], "Ja");

  auto c = r.client();
  auto unknown = c.Post("/bridge/dialog", R"({"id":"nope","answer":"Ja"})", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  auto res = c.Post("/bridge/dialog", json{{"id", dialog["id"]}, {"answer", "Nein"}}.dump(),
                    "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(answer.wait_for(3s), std::future_status::ready);
  auto got = answer.get();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "Nein");
  EXPECT_TRUE(events.waitFor("event: host-dialog-closed\n"));
}

TEST(BrowserHost, StoppingWithdrawsOpenDialogs) {
  auto r = std::make_unique<Running>();
  EventReader events(r->host.port());
  ASSERT_TRUE(events.waitFor(": connected"));
  auto answer = std::async(std::launch::async, [&] {
    return r->host.saveFile({"Plan speichern", "/tmp", "show.cuvelo", {{"Plan", "*.cuvelo"}}});
  });
  ASSERT_TRUE(events.waitFor("\"kind\":\"save\""));
  r->host.stop();
  ASSERT_EQ(answer.wait_for(3s), std::future_status::ready);
  EXPECT_FALSE(answer.get().has_value());
  r.reset();
}

TEST(BrowserHost, QuitAsksTheApplicationAndStopsOnlyWhenAllowed) {
  Running r;
  std::atomic<bool> allow{false};
  r.host.setQuitHandler([&] { return allow.load(); });
  auto c = r.client();
  auto refused = c.Post("/bridge/quit", "", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(json::parse(refused->body)["result"], false);
  EXPECT_TRUE(c.Get("/index.html"));
  allow = true;
  auto closed = c.Post("/bridge/quit", "", "application/json");
  ASSERT_TRUE(closed);
  EXPECT_EQ(json::parse(closed->body)["result"], true);
  r.thread.join();  // run() returns once the host stopped
  r.thread = std::thread([] {});
}

TEST(BrowserHost, PassesVmixRequestsOnlyToAllowedTargets) {
  httplib::Server vmix;
  std::string seen;
  vmix.Get("/api/", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.target;
    res.set_content("<vmix><version>27</version></vmix>", "text/xml");
  });
  const int vmix_port = vmix.bind_to_any_port("127.0.0.1");
  std::thread vmix_thread([&] { vmix.listen_after_bind(); });

  Running r;
  r.host.setPassThroughTargets({"127.0.0.1:" + std::to_string(vmix_port)});
  auto c = r.client();
  const std::string base = "/vmix/127.0.0.1:" + std::to_string(vmix_port);
  auto res = c.Get(base + "/api/?Function=SetText&Value=Guten%20Abend%21&SelectedName=Title.Text");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "<vmix><version>27</version></vmix>");
  // Values arrive exactly as the page encoded them.
  EXPECT_EQ(seen, "/api/?Function=SetText&Value=Guten%20Abend%21&SelectedName=Title.Text");

  auto other = c.Get("/vmix/127.0.0.1:1/api/");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 403);

  vmix.stop();
  vmix_thread.join();
}

}  // namespace
}  // namespace cuvelo::hosts
