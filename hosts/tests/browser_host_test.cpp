#include "hosts/browser/browser_host.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <brotli/decode.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/raw_socket.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::hosts {

// The tests' own page (tests/page), embedded by the build as the UI is.
const net::AssetTable& testPage();

namespace {

using bridge::json;
using namespace std::chrono_literals;

// A browser host on a free loopback port, served from a thread of its own.
struct Running {
  bridge::Bridge bridge{4, 64};
  BrowserHost host;
  std::thread thread;

  Running() : Running(uiAssets()) {}
  explicit Running(const net::AssetTable& page,
                   net::ReplyCompression compression = net::ReplyCompression::Off)
      : host(bridge, "secret-token", page, compression) {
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

using testing::Socket;

std::string hostHeader(int port) {
  return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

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
  vmix.Get("/other/.*", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.target;
    res.set_content("", "text/plain");
  });
  vmix.set_keep_alive_timeout(1);  // stop() waits out the pass-through's kept-alive connection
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

  // The path that was checked is the path that goes out, however the page encoded it.
  auto encoded = c.Get(base + "%2Fapi/?Function=Cut&Input=1");
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->status, 200);
  EXPECT_EQ(seen, "/api/?Function=Cut&Input=1");
  // Dot segments too go out as the page sent them, not resolved on the way.
  auto dotted = c.Get(base + "/other/../api/?Function=Cut");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(seen, "/other/../api/?Function=Cut");

  vmix.stop();
  vmix_thread.join();
}

TEST(BrowserHost, PassThroughKeepsItsConnectionsToVmixOpen) {
  // Each connection vMix accepted shows as one client port; presses in a row share one.
  httplib::Server vmix;
  vmix.set_keep_alive_max_count(100);
  vmix.set_keep_alive_timeout(1);  // stop() waits out an idle kept-alive connection
  std::mutex mutex;
  std::set<int> ports;
  const auto answer = [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    ports.insert(req.remote_port);
    res.set_content("Function completed successfully.", "text/plain");
  };
  vmix.Get("/api/", answer);
  vmix.Post("/api/", answer);
  vmix.set_keep_alive_timeout(1);  // stop() waits out the pass-through's kept-alive connection
  const int vmix_port = vmix.bind_to_any_port("127.0.0.1");
  std::thread vmix_thread([&] { vmix.listen_after_bind(); });

  Running r;
  r.host.setPassThroughTargets({"127.0.0.1:" + std::to_string(vmix_port)});
  auto c = r.client();
  const std::string api = "/vmix/127.0.0.1:" + std::to_string(vmix_port) + "/api/";
  for (int i = 0; i < 10; ++i) {
    auto res = i % 2 == 0 ? c.Get(api + "?Function=Cut&Input=" + std::to_string(i))
                          : c.Post(api, "Function=Fade", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->status, 200) << i;
    EXPECT_EQ(res->body, "Function completed successfully.") << i;
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(ports.size(), 1u);
  }
  vmix.stop();
  vmix_thread.join();
}

// The pass-through serves another program's answers on our origin, next to the access cookie.
TEST(BrowserHost, PassThroughAnswersCanNeverBecomeAPage) {
  httplib::Server vmix;
  vmix.Get("/api/", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("<html><script>alert(document.cookie)</script></html>",
                    req.get_param_value("type"));
  });
  vmix.set_keep_alive_timeout(1);  // stop() waits out the pass-through's kept-alive connection
  const int vmix_port = vmix.bind_to_any_port("127.0.0.1");
  std::thread vmix_thread([&] { vmix.listen_after_bind(); });

  Running r;
  r.host.setPassThroughTargets({"127.0.0.1:" + std::to_string(vmix_port)});
  auto c = r.client();
  const struct {
    std::string upstream;
    std::string served;
  } cases[] = {{"text/html", "text/plain; charset=utf-8"},
               {"text/html; charset=utf-8", "text/plain; charset=utf-8"},
               {"application/xhtml+xml", "text/plain; charset=utf-8"},
               {"image/svg+xml", "text/plain; charset=utf-8"},
               {"application/javascript", "text/plain; charset=utf-8"},
               {"text/plain", "text/plain; charset=utf-8"},
               {"text/xml", "text/xml; charset=utf-8"},
               {"Application/XML; charset=utf-8", "text/xml; charset=utf-8"}};
  for (const auto& k : cases) {
    auto res = c.Get("/vmix/127.0.0.1:" + std::to_string(vmix_port) +
                     "/api/?type=" + httplib::detail::encode_query_param(k.upstream));
    ASSERT_TRUE(res) << k.upstream;
    EXPECT_EQ(res->status, 200) << k.upstream;
    EXPECT_EQ(res->get_header_value("Content-Type"), k.served) << k.upstream;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << k.upstream;
    EXPECT_EQ(res->get_header_value_count("Content-Security-Policy"), 1u) << k.upstream;
    EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "sandbox") << k.upstream;
  }
  // Refusals and failures of the pass-through carry the same headers.
  auto refused = c.Get("/vmix/127.0.0.1:1/api/");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(refused->get_header_value("Content-Security-Policy"), "sandbox");
  vmix.stop();
  vmix_thread.join();
}

// The directives of a Content-Security-Policy header, each with its sources.
std::map<std::string, std::string> directives(const std::string& policy) {
  std::map<std::string, std::string> out;
  std::istringstream in(policy);
  for (std::string part; std::getline(in, part, ';');) {
    const auto begin = part.find_first_not_of(' ');
    if (begin == std::string::npos) continue;
    const auto space = part.find(' ', begin);
    out[part.substr(begin, space - begin)] =
        space == std::string::npos ? "" : part.substr(space + 1);
  }
  return out;
}

TEST(BrowserHost, PagesRunOnlyTheirOwnScriptsAndReachOnlyThisHost) {
  Running r;
  auto c = r.client();
  for (const char* path : {"/", "/index.html"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    ASSERT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    auto policy = directives(res->get_header_value("Content-Security-Policy"));
    EXPECT_EQ(policy["default-src"], "'none'") << path;
    EXPECT_EQ(policy["script-src"], "'self'") << path;
    EXPECT_EQ(policy["worker-src"], "'self'") << path;
    EXPECT_EQ(policy["connect-src"], "'self'") << path;
    EXPECT_EQ(policy["img-src"], "'self' data:") << path;
    EXPECT_EQ(policy["style-src"], "'self'") << path;
  }
}

TEST(BrowserHost, AFileCallAnswersWhileDialogsAndVmixCallsWait) {
  // A vMix that answers only when the test lets it.
  httplib::Server vmix;
  vmix.new_task_queue = [] { return new httplib::ThreadPool(32); };
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> arrived{0};
  vmix.Get("/api/", [&](const httplib::Request&, httplib::Response& res) {
    ++arrived;
    released.wait_for(10s);
    res.set_content("Function completed successfully.", "text/plain");
  });
  const int vmix_port = vmix.bind_to_any_port("127.0.0.1");
  std::thread vmix_thread([&] { vmix.listen_after_bind(); });

  Running r;
  r.bridge.addWaiting("ShowOpenDialog", [&] { return r.host.openFile({"Open", "/tmp", "", {}}); });
  r.bridge.addWaiting("SendVmixCommand", [&] {
    httplib::Client cli("127.0.0.1", vmix_port);
    cli.set_read_timeout(10s);
    return cli.Get("/api/?Function=Cut").error() == httplib::Error::Success;
  });
  r.bridge.add("GetRecentFiles", [] { return std::vector<std::string>{"/plans/a.cuvelo"}; });
  EventReader page(r.host.port());  // shows the dialogs, answers none
  ASSERT_TRUE(page.waitFor(": connected"));

  std::vector<std::future<httplib::Result>> pending;
  for (const char* name : {"ShowOpenDialog", "SendVmixCommand"}) {
    for (int i = 0; i < 16; ++i) {
      pending.push_back(std::async(std::launch::async, [&r, name] {
        auto c = r.client();
        c.set_read_timeout(15s);
        return c.Post("/bridge/call", json{{"name", name}, {"args", json::array()}}.dump(),
                      "application/json");
      }));
    }
  }
  // All thirty-two are waiting before the file call goes out.
  for (int i = 0; i < 500 && arrived < 16; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(arrived.load(), 16);
  auto dialogs = [&] {
    std::lock_guard lock(page.mutex);
    size_t n = 0;
    for (size_t at = page.text.find("event: host-dialog\n"); at != std::string::npos;
         at = page.text.find("event: host-dialog\n", at + 1)) {
      ++n;
    }
    return n;
  };
  for (int i = 0; i < 500 && dialogs() < 16; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(dialogs(), 16u);
  auto c = r.client();
  c.set_read_timeout(3s);
  auto recent =
      c.Post("/bridge/call", R"({"name":"GetRecentFiles","args":[]})", "application/json");
  ASSERT_TRUE(recent);
  EXPECT_EQ(json::parse(recent->body)["result"], json::parse(R"(["/plans/a.cuvelo"])"));

  release.set_value();
  r.host.stop();  // withdraws the dialogs
  for (auto& p : pending) ASSERT_EQ(p.wait_for(15s), std::future_status::ready);
  vmix.stop();
  vmix_thread.join();
}

TEST(BrowserHost, PassThroughReachesOnlyEnabledInstances) {
  app::Config config;
  config.vmix_main = {"", 8088, true, false, ""};
  config.vmix_ads = {"192.168.1.101", 8088, false, false, ""};
  EXPECT_EQ(vmixTargets(config), (std::set<std::string>{"127.0.0.1:8088", "localhost:8088"}));
  config.vmix_ads.enabled = true;
  config.vmix_main.enabled = false;
  EXPECT_EQ(vmixTargets(config), (std::set<std::string>{"192.168.1.101:8088"}));
}

TEST(BrowserHost, ServesOnlyItsOwnHostNames) {
  // A site whose name was made to resolve to 127.0.0.1 (DNS rebinding) sends its own name.
  Running r;
  r.bridge.add("Ping", [] { return std::string("pong"); });
  const std::string port = std::to_string(r.host.port());
  const struct {
    std::string host;
    int status;
  } cases[] = {{"127.0.0.1:" + port, 200},
               {"localhost:" + port, 200},
               {"evil.example:" + port, 403},
               {"evil.example", 403},
               {"127.0.0.1", 403},
               {"127.0.0.1:1" + port, 403},
               {"localhost.evil.example:" + port, 403},
               // A second name after a good one, or the good one twice: one Host only.
               {"127.0.0.1:" + port + "\r\nHost: evil.example:" + port, 400},
               {"evil.example:" + port + "\r\nHost: 127.0.0.1:" + port, 400},
               {"127.0.0.1:" + port + "\r\nHost: 127.0.0.1:" + port, 400}};
  for (const auto& c : cases) {
    Socket s(r.host.port());
    ASSERT_TRUE(s.send("POST /bridge/call HTTP/1.1\r\nHost: " + c.host +
                       "\r\nAuthorization: Bearer secret-token\r\nContent-Type: "
                       "application/json\r\nContent-Length: 25\r\n\r\n"
                       R"({"name":"Ping","args":[]})"));
    const std::string reply = s.readUntil("\r\n");
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + std::to_string(c.status)))
        << c.host << ": " << reply;
  }
  Socket none(r.host.port());
  ASSERT_TRUE(none.send("GET /index.html HTTP/1.1\r\nAuthorization: Bearer secret-token\r\n\r\n"));
  EXPECT_TRUE(none.readUntil("\r\n").starts_with("HTTP/1.1 403"));
}

TEST(BrowserHost, RefusesBeforeReadingTheBody) {
  Running r;
  r.bridge.add("Ping", [] { return std::string("pong"); });
  // Without the token: answered at once, and the body that follows is never read (the host
  // closes rather than taking 16 MiB of it as the next request line).
  Socket anonymous(r.host.port());
  ASSERT_TRUE(
      anonymous.send("POST /bridge/call HTTP/1.1\r\n" + hostHeader(r.host.port()) +
                     "Content-Type: application/json\r\nContent-Length: 104857600\r\n\r\n"));
  EXPECT_TRUE(anonymous.readUntil("\r\n\r\n").starts_with("HTTP/1.1 401"));
  const std::string chunk(64 * 1024, 'x');
  size_t sent = 0;
  while (sent < 16 * 1024 * 1024 && anonymous.send(chunk)) sent += chunk.size();
  EXPECT_LT(sent, 16u * 1024 * 1024);

  // With the token but beyond a route's limit: refused from the declared length alone.
  const struct {
    std::string path;
    size_t length;
    int status;
  } cases[] = {{"/bridge/emit", BrowserHost::kMaxBody + 1, 413},
               {"/bridge/dialog", BrowserHost::kMaxBody + 1, 413},
               {"/bridge/call", BrowserHost::kMaxCallBody + 1, 413}};
  for (const auto& c : cases) {
    Socket s(r.host.port());
    ASSERT_TRUE(s.send("POST " + c.path + " HTTP/1.1\r\n" + hostHeader(r.host.port()) +
                       "Authorization: Bearer secret-token\r\nContent-Length: " +
                       std::to_string(c.length) + "\r\n\r\n"));
    EXPECT_TRUE(s.readUntil("\r\n").starts_with("HTTP/1.1 " + std::to_string(c.status))) << c.path;
  }

  // A call may carry more than the small limit (a plan with its logo).
  auto c = r.client();
  const std::string big(2 * 1024 * 1024, 'a');
  r.bridge.add("Length", [](const std::string& text) { return text.size(); });
  auto res =
      c.Post("/bridge/call", json{{"name", "Length"}, {"args", {big}}}.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["result"], big.size());
}

TEST(BrowserHost, EventStreamsDoNotTakeTheThreadsOfCalls) {
  Running r;
  r.bridge.add("Ping", [] { return std::string("pong"); });
  const std::string request = "GET /bridge/events HTTP/1.1\r\n" + hostHeader(r.host.port()) +
                              "Authorization: Bearer secret-token\r\n\r\n";
  std::vector<Socket> streams;
  for (size_t i = 0; i < BrowserHost::kMaxEventStreams; ++i) {
    streams.emplace_back(r.host.port());
    ASSERT_TRUE(streams.back().send(request));
    ASSERT_NE(streams.back().readUntil(": connected").find(": connected"), std::string::npos) << i;
  }
  // One stream beyond the cap is refused plainly; calls still answer.
  Socket refused(r.host.port());
  ASSERT_TRUE(refused.send(request));
  EXPECT_TRUE(refused.readUntil("\r\n").starts_with("HTTP/1.1 503"));
  auto c = r.client();
  c.set_read_timeout(3s);
  auto res = c.Post("/bridge/call", R"({"name":"Ping","args":[]})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["result"], "pong");
}

// `body` decoded by its Content-Encoding ("" for none); nullopt when it does not decode whole.
std::optional<std::string> decoded(const std::string& body, const std::string& encoding) {
  if (encoding.empty()) return body;
  std::string out;
  if (encoding == "br") {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    size_t in_left = body.size();
    const auto* in = reinterpret_cast<const uint8_t*>(body.data());
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      std::array<uint8_t, 16384> chunk{};
      size_t out_left = chunk.size();
      uint8_t* next = chunk.data();
      result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
      out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - out_left);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || in_left != 0) return std::nullopt;
    return out;
  }
  if (encoding == "gzip") {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    int result = Z_OK;
    while (result == Z_OK) {
      std::array<char, 16384> chunk{};
      z.next_out = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_out = chunk.size();
      result = inflate(&z, Z_NO_FLUSH);
      out.append(chunk.data(), chunk.size() - z.avail_out);
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END || z.avail_in != 0) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// One answer as it crossed the wire: undecoded.
struct Wire {
  int status = 0;
  std::string encoding;  // Content-Encoding
  std::string vary;
  std::string body;
};

Wire wire(const httplib::Result& res) {
  if (!res) return {};
  return {res->status, res->get_header_value("Content-Encoding"), res->get_header_value("Vary"),
          res->body};
}

// The first `needle` of an event stream read with `accept` (until it holds it, or 5 s).
Wire eventStream(int port, const std::string& accept, const std::function<void()>& emit,
                 const std::string& needle) {
  httplib::Client c("127.0.0.1", port);
  c.set_bearer_token_auth("secret-token");
  c.set_decompress(false);
  std::mutex mutex;
  std::condition_variable cv;
  Wire out;
  std::thread reader([&] {
    c.Get(
        "/bridge/events", {{"Accept-Encoding", accept}},
        [&](const httplib::Response& res) {
          std::lock_guard lock(mutex);
          out.status = res.status;
          out.encoding = res.get_header_value("Content-Encoding");
          return true;
        },
        [&](const char* data, size_t len) {
          std::lock_guard lock(mutex);
          out.body.append(data, len);
          cv.notify_all();
          return true;
        });
  });
  {
    std::unique_lock lock(mutex);
    // Plain text arrives at once; a compressed stream may hold it back, and the check below
    // then finds nothing.
    cv.wait_for(lock, 5s, [&] { return out.body.find(": connected") != std::string::npos; });
  }
  emit();
  {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, 5s, [&] { return out.body.find(needle) != std::string::npos; });
  }
  c.stop();
  reader.join();
  return out;
}

TEST(BrowserHost, AnswersGoOutUncompressedAndThePageFilesCompressedAtBuildTime) {
  testing::SimProcess sim;
  ASSERT_TRUE(sim.started());
  // Inputs that never sound: the state document stays the same byte for byte between reads.
  json scenario = {{"inputs", json::array()}};
  for (int i = 1; i <= 60; ++i) {
    scenario["inputs"].push_back(
        {{"type", "GT"},
         {"title", "Lower Third " + std::to_string(i) + ".gtzip"},
         {"text", {{"Name.Text", "Guest " + std::to_string(i)}, {"Role.Text", "Studio"}}}});
  }
  sim.loadScenario(scenario.dump());
  const std::string document = sim.document();
  ASSERT_GT(document.size(), 10000u);

  Running r(testPage());
  const std::string target = "127.0.0.1:" + std::to_string(sim.httpPort());
  r.host.setPassThroughTargets({target});
  // A reply as large and repetitive as a plan's: what httplib compresses hardest.
  std::string rows;
  for (int i = 0; i < 2000; ++i)
    rows += "{\"id\":\"cue_" + std::to_string(i) + "\",\"laenge\":\"02:30\"},";
  r.bridge.add("Rows", [&rows] { return rows; });
  const json event_value = {{"rows", rows}};
  const std::string event_frame = "event: plan-rows\ndata: " + event_value.dump() + "\n\n";

  const auto get = [&](const std::string& path, const std::string& accept) {
    auto c = r.client();
    c.set_decompress(false);
    return wire(c.Get(path, {{"Accept-Encoding", accept}}));
  };
  const std::string script = std::string(testPage().find("/assets/app.js")->data);
  const std::string noise = std::string(testPage().find("/assets/noise.bin")->data);
  const struct {
    const char* what;
    std::function<Wire(const std::string& accept)> fetch;
    std::string plain;  // what the body decodes to
    bool compressed;    // a form compressed at build time exists (Vary names Accept-Encoding)
  } answers[] = {
      {"bridge reply",
       [&](const std::string& accept) {
         auto c = r.client();
         c.set_decompress(false);
         return wire(c.Post("/bridge/call", {{"Accept-Encoding", accept}},
                            R"({"name":"Rows","args":[]})", "application/json"));
       },
       json{{"ok", true}, {"result", rows}}.dump(), false},
      {"event stream",
       [&](const std::string& accept) {
         return eventStream(
             r.host.port(), accept, [&] { r.bridge.events().emit("plan-rows", event_value); },
             event_frame);
       },
       "retry: 1000\n: connected\n\n" + event_frame, false},
      {"pass-through answer from vmix-sim",
       [&](const std::string& accept) { return get("/vmix/" + target + "/api", accept); }, document,
       false},
      {"page script", [&](const std::string& accept) { return get("/assets/app.js", accept); },
       script, true},
      {"a page file that compressing does not shrink",
       [&](const std::string& accept) { return get("/assets/noise.bin", accept); }, noise, false},
  };
  const struct {
    const char* accept;
    const char* page_encoding;  // what a file compressed at build time goes out as
  } clients[] = {
      {"gzip, deflate, br", "br"},  // Chromium's
      {"gzip, deflate", "gzip"},   {"br;q=0, gzip", "gzip"}, {"*", "br"}, {"identity", ""},
      {"gzip;q=0, br;q=0.0", ""},
  };
  for (const auto& answer : answers) {
    for (const auto& client : clients) {
      SCOPED_TRACE(std::string(answer.what) + " with Accept-Encoding: " + client.accept);
      const Wire w = answer.fetch(client.accept);
      EXPECT_EQ(w.status, 200);
      EXPECT_EQ(w.encoding, answer.compressed ? client.page_encoding : "");
      EXPECT_EQ(w.vary, answer.compressed ? "Accept-Encoding" : "");
      const auto body = decoded(w.body, w.encoding);
      ASSERT_TRUE(body.has_value());
      // The event stream stays open: what was read so far must start with what was sent.
      if (std::string_view(answer.what) == "event stream") {
        EXPECT_EQ(body->substr(0, answer.plain.size()), answer.plain);
      } else {
        EXPECT_EQ(*body, answer.plain);
      }
    }
  }
}

TEST(BrowserHost, CompressionPerRequestIsTheCallersChoice) {
  // For servers on the network that decide to compress: httplib then compresses by the request,
  // and a page file goes out plain for it to compress, never compressed twice.
  Running r(testPage(), net::ReplyCompression::PerRequest);
  auto c = r.client();
  c.set_decompress(false);
  const std::string script = std::string(testPage().find("/assets/app.js")->data);
  for (const char* accept : {"gzip, deflate, br", "gzip"}) {
    SCOPED_TRACE(accept);
    const Wire w = wire(c.Get("/assets/app.js", {{"Accept-Encoding", accept}}));
    ASSERT_EQ(w.status, 200);
    EXPECT_EQ(w.encoding, std::string_view(accept) == "gzip" ? "gzip" : "br");
    EXPECT_EQ(decoded(w.body, w.encoding), script);
  }
}

}  // namespace
}  // namespace cuvelo::hosts
