/*
 * Drives a WebController over real loopback sockets and checks the answers along with what reaches
 * its callbacks. Apart from the QR test, each test builds a Harness, which feeds the controller
 * its settings, interfaces and clock and records what it emits, saves and logs. Requests go
 * through httplib where one client address is enough, and through hand-written sockets where the
 * source address or a held-open connection matters. The server has to be started before a request
 * can be answered, while a surface can be stored before that. Login delays run on the harness
 * clock, so the tests step over them without sleeping.
 */
#include "remote/webcontroller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "bridge/bridge.h"
#include "remote/operations.h"
#include "tests/support/fakes.h"
#include "tests/support/ports.h"

namespace cuvelo::remote {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A port nothing listens on right now (the configured port 0 means 8570, so tests name one).
using cuvelo::testing::freeLoopbackPort;

// Holds its own copy of the JSON, so a test can look at it after the emit callback has returned.
struct Event {
  std::string name;
  nlohmann::json value;
};

// A web controller on loopback with its settings, events, log lines and clock in reach.
class Harness {
 public:
  // The defaults give a controller with no PIN, no network interfaces and the limits that
  // WebControllerDeps brings along. The callbacks capture this, so a Harness has to stay where it
  // was built.
  explicit Harness(std::string pin = "", std::vector<platform::InterfaceAddress> interfaces = {},
                   std::optional<net::HttpServerLimits> limits = std::nullopt)
      : interfaces_(std::move(interfaces)) {
    settings.port = freeLoopbackPort();
    settings.pin = std::move(pin);
    WebControllerDeps deps;
    // Hands out the settings as they stand at the moment of the call. A test can therefore change
    // them between construction and start(), as the taken-port test does with the port.
    deps.load_settings = [this]() -> Result<WebCtrlSettings> {
      std::lock_guard lock(mutex_);
      return settings;
    };
    // Records each request to save the on/off state in order, so a repeated save shows up as an
    // extra entry.
    deps.remember_enabled = [this](bool running) {
      std::lock_guard lock(mutex_);
      remembered.push_back(running);
    };
    deps.emit = [this](const std::string& name, const nlohmann::json& value) {
      std::lock_guard lock(mutex_);
      events.push_back({name, value});
    };
    // Passes a pointer to the harness's own list, so the controller sees these made-up addresses
    // and the expected URLs do not depend on the machine.
    deps.interfaces = &interfaces_;
    deps.say = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      said.push_back(line);
    };
    deps.log = [this](const std::string& category, const std::string& message) {
      std::lock_guard lock(mutex_);
      logged.push_back(category + " " + message);
    };
    deps.listen_address = "127.0.0.1";
    // Keeps the flag of the latest call only, so a later plain mixer request sets it back to
    // false. The mixer's fn callback stays unset, and the route table expects 503 for it.
    deps.mixer.get = [this](bool all) {
      mixer_all = all;
      return MixerReply{200, "application/json", R"({"ok":true})"};
    };
    deps.mixer.set = [this](const std::string& body) {
      mixer_body = body;
      return MixerReply{200, "application/json", R"({"ok":true})"};
    };
    // Time stands still unless advance() moves it, so waits and windows measured with it can be
    // tested to the millisecond.
    deps.now = [this] { return Clock::time_point(now.load()); };
    // Without a value the limits already in deps stay in force.
    if (limits) deps.limits = *limits;
    // Comes last because deps is moved into the controller; a callback set after this line would
    // not reach it.
    controller = std::make_unique<WebController>(std::move(deps));
  }

  // This is the port asked for in the settings, not one reported back by the controller, so it
  // only leads to a server after a successful start on that port.
  int port() const { return settings.port; }
  // Builds a fresh client for each call. The 5 s limits turn a server that does not answer into a
  // failed result instead of a hanging test.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", settings.port);
    c.set_connection_timeout(5s);
    c.set_read_timeout(5s);
    return c;
  }
  // Copies the matches under the lock, oldest first, so the caller can go through them while
  // server threads add more.
  std::vector<Event> eventsNamed(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::vector<Event> found;
    for (const auto& e : events) {
      if (e.name == name) found.push_back(e);
    }
    return found;
  }
  std::vector<std::string> logLines() {
    std::lock_guard lock(mutex_);
    return logged;
  }
  // Moves the clock forward by hand. Nothing else changes it, so between two calls any number of
  // requests happen at the same instant.
  void advance(std::chrono::milliseconds by) { now = now.load() + by; }

  WebCtrlSettings settings;
  std::vector<bool> remembered;
  std::vector<Event> events;
  std::vector<std::string> said;
  std::vector<std::string> logged;
  // Atomic because the mixer callback writes it while a request is handled and the test reads it
  // from its own thread.
  std::atomic<bool> mixer_all = false;
  std::string mixer_body;
  // Starts at one hour rather than zero, so looking back 60 s still gives a time after the clock's
  // zero point.
  std::atomic<Clock::duration> now{Clock::duration(1h)};
  std::unique_ptr<WebController> controller;

 private:
  // Guards the settings and the four record lists inside the callbacks and the copying getters.
  std::mutex mutex_;
  testing::FakeNetworkInterfaces interfaces_;
};

// The line breaks, the uneven spacing and planName ahead of pages are there to be noticed: parsing
// this and writing it out again would change the text. The ids that can be fired are b1, b2 and
// b3, the last of them given as a toggleId.
const std::string kSurface =
    R"({ "planName": "Show",
  "pages": [{"id":"cues","buttons":[{"type":"fire","id":"b1","label":"Cam 1"},
            {"type":"fader","id":"b2","toggleId":"b3","label":"Band"}]}] })";

// A status of -1 means no HTTP answer came back; body then holds httplib's error text, which shows
// up in the failed comparison.
struct Exchange {
  int status = 0;
  std::string body;
  std::string content_type;
};

// Anything other than GET, POST, PUT or DELETE goes out as OPTIONS, so a misspelled method in a
// table would not be noticed here. A body is only sent with POST and PUT.
Exchange send(httplib::Client& c, const std::string& method, const std::string& path,
              const httplib::Headers& headers = {}, const std::string& body = "") {
  httplib::Result r = method == "GET"      ? c.Get(path, headers)
                      : method == "POST"   ? c.Post(path, headers, body, "application/json")
                      : method == "PUT"    ? c.Put(path, headers, body, "application/json")
                      : method == "DELETE" ? c.Delete(path, headers)
                                           : c.Options(path, headers);
  if (!r) return {-1, httplib::to_string(r.error()), ""};
  return {r->status, r->body, r->get_header_value("Content-Type")};
}

// Walks one running server through a table of requests. The cases share its state: the surface is
// stored once and so has version 1, and the mixer values checked after the loop were left there by
// cases inside it. The refused cases send no PIN at all, so they do not use up login attempts.
TEST(WebControllerRoutes, MethodsAccessAndTextsFollowTheRouteTable) {
  Harness h("1234");
  ASSERT_FALSE(h.controller->start().error);
  ASSERT_FALSE(h.controller->setSurface(kSurface).error);
  auto c = h.client();
  const httplib::Headers pin{{"X-Cuvelo-Pin", "1234"}};
  // The stored text sits in the answer unchanged, so the expected body is put together as a string
  // and not through a JSON object.
  const std::string surface = "{\"version\":1,\"surface\":" + kSurface + "}";
  struct Case {
    const char* name;
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    int status;
    std::string reply;  // "*": not compared
  };
  const std::vector<Case> cases = {
      // The method test comes first: a wrong method is 405 even without access.
      {"GET on a POST route", "GET", "/api/fire", {}, "", 405, "method not allowed\n"},
      {"PUT on auth", "PUT", "/api/auth", {}, "{}", 405, "method not allowed\n"},
      {"GET on mixer set", "GET", "/api/mixer/set", {}, "", 405, "method not allowed\n"},
      {"DELETE on mixer fn", "DELETE", "/api/mixer/fn", {}, "", 405, "method not allowed\n"},
      {"surface without access", "GET", "/api/surface", {}, "", 401, "unauthorized\n"},
      {"fire without access",
       "POST",
       "/api/fire",
       {},
       R"({"buttonId":"b1"})",
       401,
       "unauthorized\n"},
      {"mixer without access", "GET", "/api/mixer", {}, "", 401, "unauthorized\n"},
      {"cookie of no start",
       "GET",
       "/api/surface",
       {{"Cookie", "cuvelo_webctrl=abc"}},
       "",
       401,
       "unauthorized\n"},
      {"version is open", "GET", "/api/version", {}, "", 200, "{\"version\":1}\n"},
      {"version takes any method", "POST", "/api/version", {}, "", 200, "{\"version\":1}\n"},
      {"surface with the PIN header", "GET", "/api/surface", pin, "", 200, surface},
      {"surface for any method", "OPTIONS", "/api/surface", pin, "", 200, surface},
      {"the page", "GET", "/", {}, "", 200, "*"},
      {"no file names", "GET", "/index.html", {}, "", 404, "404 page not found\n"},
      {"unknown path", "GET", "/api/ptz", pin, "", 404, "404 page not found\n"},
      {"auth body not JSON", "POST", "/api/auth", {}, "pin=1234", 400, "bad request\n"},
      {"auth pin not text", "POST", "/api/auth", {}, R"({"pin":1234})", 400, "bad request\n"},
      {"fire body not JSON", "POST", "/api/fire", pin, "{", 400, "bad request\n"},
      {"fire without id", "POST", "/api/fire", pin, "{}", 400, "bad request\n"},
      {"fire with empty id", "POST", "/api/fire", pin, R"({"buttonId":""})", 400, "bad request\n"},
      {"fire id not text", "POST", "/api/fire", pin, R"({"buttonId":1})", 400, "bad request\n"},
      {"fire value not a number", "POST", "/api/fire", pin, R"({"buttonId":"b1","value":"4"})", 400,
       "bad request\n"},
      {"fire body an array", "POST", "/api/fire", pin, R"(["b1"])", 400, "bad request\n"},
      {"mixer with all=1", "GET", "/api/mixer?all=1", pin, "", 200, R"({"ok":true})"},
      {"mixer set passes its body", "POST", "/api/mixer/set", pin, R"({"target":"Master"})", 200,
       R"({"ok":true})"},
      {"mixer fn not wired", "POST", "/api/mixer/fn", pin, R"({"fn":"Fullscreen"})", 503,
       "mixer not available\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Exchange got = send(c, k.method, k.path, k.headers, k.body);
    EXPECT_EQ(got.status, k.status);
    if (k.reply != "*") {
      EXPECT_EQ(got.body, k.reply);
    }
    // Tells the kinds of answer apart by their text: a closing line feed without a leading brace
    // is plain text, and other 200 answers except the page are JSON. The version reply ends in a
    // line feed too, but its brace sends it to the second branch. The ends_with test comes first,
    // so front() is never called on an empty string.
    if (k.reply.ends_with("\n") && k.reply.front() != '{') {
      EXPECT_EQ(got.content_type, "text/plain; charset=utf-8");
    } else if (k.status == 200 && k.path != "/") {
      EXPECT_EQ(got.content_type, "application/json");
    }
  }
  // Left by the all=1 case, the only mixer read in the table that gets past the access check.
  EXPECT_TRUE(h.mixer_all.load());
  EXPECT_EQ(h.mixer_body, R"({"target":"Master"})");

  const auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  EXPECT_NE(page->body.find("Cuvelo Web Controller"), std::string::npos);
  const auto mixer = c.Get("/api/mixer", pin);
  ASSERT_TRUE(mixer);
  EXPECT_EQ(mixer->get_header_value("Cache-Control"), "no-store");
  // The request without all=1 has reached the callback and overwritten the true from the loop.
  EXPECT_FALSE(h.mixer_all.load());
  const auto stored = c.Get("/api/surface", pin);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get_header_value("Cache-Control"), "no-store");
}

// Follows one PIN from refusal to login, cookie use and restart. At most four wrong logins come
// before the right one, which stays under the five that start a wait in the attempts test.
TEST(WebControllerRoutes, PinCookieAndHeaderGrantAccessAsTheRuleSays) {
  Harness h("0815");
  ASSERT_FALSE(h.controller->start().error);
  auto c = h.client();

  const auto wrong = c.Post("/api/auth", R"({"pin":"0816"})", "application/json");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  EXPECT_EQ(wrong->body, "{\"ok\":false}\n");
  EXPECT_FALSE(wrong->has_header("Set-Cookie"));
  // The PIN matches exactly: no trimming, no prefix.
  for (const char* near : {R"({"pin":" 0815"})", R"({"pin":"08150"})", R"({})"}) {
    const auto r = c.Post("/api/auth", near, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << near;
  }

  const auto right = c.Post("/api/auth", R"({"pin":"0815"})", "application/json");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 200);
  EXPECT_EQ(right->body, "{\"ok\":true}\n");
  const std::string cookie = right->get_header_value("Set-Cookie");
  std::smatch m;
  // The whole header has to match, so an added or missing attribute fails too. The token is 32
  // lowercase hex digits, and 43200 seconds make the cookie last 12 hours.
  ASSERT_TRUE(std::regex_match(
      cookie, m, std::regex("cuvelo_webctrl=([0-9a-f]{32}); Path=/; Max-Age=43200; SameSite=Lax")))
      << cookie;
  const std::string token = m[1];

  // Sends only a Cookie header and no PIN, so the status depends on the cookie alone; -1 stands
  // for no answer.
  const auto with_cookie = [&](const std::string& header) {
    const auto r = c.Get("/api/surface", {{"Cookie", header}});
    return r ? r->status : -1;
  };
  EXPECT_EQ(with_cookie("cuvelo_webctrl=" + token), 200);
  EXPECT_EQ(with_cookie("theme=dark; cuvelo_webctrl=" + token), 200);
  // The first cookie of the name counts.
  EXPECT_EQ(with_cookie("cuvelo_webctrl=old; cuvelo_webctrl=" + token), 401);
  // One digit short, 31 instead of 32: a part of the token is not enough.
  EXPECT_EQ(with_cookie("cuvelo_webctrl=" + token.substr(1)), 401);
  // A wrong header does not spoil a good cookie.
  const auto both =
      c.Get("/api/surface", {{"Cookie", "cuvelo_webctrl=" + token}, {"X-Cuvelo-Pin", "9999"}});
  ASSERT_TRUE(both);
  EXPECT_EQ(both->status, 200);

  // A new start issues a new token; the surface and its version stay.
  ASSERT_FALSE(h.controller->setSurface(kSurface).error);
  h.controller->stop();
  // The second start uses the same settings, so the PIN still works while the old cookie is
  // refused.
  ASSERT_FALSE(h.controller->start().error);
  auto again = h.client();
  const auto old = again.Get("/api/surface", {{"Cookie", "cuvelo_webctrl=" + token}});
  ASSERT_TRUE(old);
  EXPECT_EQ(old->status, 401);
  const auto header = again.Get("/api/surface", {{"X-Cuvelo-Pin", "0815"}});
  ASSERT_TRUE(header);
  // The surface was set once, before the stop, so version 1 shows that neither the text nor the
  // count was reset.
  EXPECT_EQ(header->body, "{\"version\":1,\"surface\":" + kSurface + "}");
}

// With an empty PIN any text passes as a login, and the routes answer without a cookie. The test
// also fixes the answer for a controller without a surface: null with version 0, in sorted key
// order and with a line feed, unlike the answer for a stored one.
TEST(WebControllerRoutes, WithoutPinEveryRouteIsOpenAndAuthStillSetsTheCookie) {
  Harness h;
  ASSERT_FALSE(h.controller->start().error);
  auto c = h.client();
  const auto auth = c.Post("/api/auth", R"({"pin":"anything"})", "application/json");
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->status, 200);
  EXPECT_TRUE(auth->get_header_value("Set-Cookie").starts_with("cuvelo_webctrl="));
  const auto empty = c.Get("/api/surface");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "{\"surface\":null,\"version\":0}\n");
  const auto fire = c.Post("/api/fire", R"({"buttonId":"b1"})", "application/json");
  ASSERT_TRUE(fire);
  EXPECT_EQ(fire->status, 200);
  EXPECT_EQ(fire->body, "{\"ok\":true}\n");
}

// Works on a stopped controller first, so storing does not depend on the server. The count goes 1,
// 2, stays at 2 for identical bytes, and stays at 2 when the text does not parse.
TEST(WebControllerSurface, StoresTheBytesAsGivenAndCountsVersions) {
  Harness h;
  EXPECT_EQ(h.controller->setSurface(R"({"pages":[]})").status.version, 1);
  const auto second = h.controller->setSurface(kSurface);
  EXPECT_FALSE(second.error);
  EXPECT_EQ(second.status.version, 2);
  EXPECT_EQ(h.controller->setSurface(kSurface).status.version, 2) << "the same bytes again";
  const auto bad = h.controller->setSurface("{\"pages\":[");
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(bad.error->message(), "ungültiges Surface-JSON");
  EXPECT_EQ(bad.status.version, 2);

  ASSERT_FALSE(h.controller->start().error);
  auto c = h.client();
  const auto r = c.Get("/api/surface");
  ASSERT_TRUE(r);
  // Written as stored: spacing and key order of the UI's text, no line feed.
  EXPECT_EQ(r->body, "{\"version\":2,\"surface\":" + kSurface + "}");
  EXPECT_TRUE(r->body.starts_with("{\"version\":2,\"surface\":"));
  EXPECT_TRUE(h.eventsNamed("webctrl-fire").empty());
}

// Runs all presses against one controller whose surface is at version 1. The expected events show
// what is passed on: numbers as sent, including 0, while an empty or null alt, a null value and
// the version are left out.
TEST(WebControllerFire, EmitsThePressOnlyForButtonsOfTheCurrentSurface) {
  Harness h;
  ASSERT_FALSE(h.controller->start().error);
  auto c = h.client();
  // Before any surface the UI's registry decides alone.
  const auto early = c.Post("/api/fire", R"({"buttonId":"b9"})", "application/json");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->status, 200);
  ASSERT_FALSE(h.controller->setSurface(kSurface).error);  // version 1

  struct Case {
    const char* body;
    int status;
    const char* event;  // "" for none
  };
  // The event texts come from dump(), which sorts the keys, so alt stands before buttonId whatever
  // order the request had.
  const std::vector<Case> cases = {
      {R"({"buttonId":"b1","value":42})", 200, R"({"buttonId":"b1","value":42})"},
      {R"({"buttonId":"b2","value":12.5})", 200, R"({"buttonId":"b2","value":12.5})"},
      {R"({"buttonId":"b3","value":0,"alt":""})", 200, R"({"buttonId":"b3","value":0})"},
      {R"({"buttonId":"b1","alt":"restart"})", 200, R"({"alt":"restart","buttonId":"b1"})"},
      {R"({"buttonId":"b1","value":null,"alt":null})", 200, R"({"buttonId":"b1"})"},
      {R"({"buttonId":"b1","version":1})", 200, R"({"buttonId":"b1"})"},
      // An id the surface does not have, or a press from an earlier surface, does nothing.
      {R"({"buttonId":"b7"})", 409, ""},
      {R"({"buttonId":"b1","version":0})", 409, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    // Earlier presses stay in the list, beginning with the one for b9, so only the growth counts.
    // The list is read as soon as the reply is in, so the event has to be emitted before the
    // answer goes out.
    const size_t before = h.eventsNamed("webctrl-fire").size();
    const auto r = c.Post("/api/fire", k.body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status);
    const auto fired = h.eventsNamed("webctrl-fire");
    if (*k.event == '\0') {
      EXPECT_EQ(fired.size(), before);
      // The fallback is true, so a refusal that lacks the ok key fails the test as well.
      EXPECT_FALSE(nlohmann::json::parse(r->body).value("ok", true));
    } else {
      ASSERT_EQ(fired.size(), before + 1);
      EXPECT_EQ(fired.back().value.dump(), k.event);
      EXPECT_EQ(r->body, "{\"ok\":true}\n");
    }
  }
}

TEST(WebControllerStatus, KeysInOrderAndUrlsOnlyWhileRunning) {
  Harness h("1", {{"lo0", "127.0.1.1"},
                  {"eth0", "192.168.1.20"},
                  {"eth0", "169.254.7.7"},
                  {"wlan0", "10.0.0.5"}});
  // Stop before any use: the zero status, nothing else.
  EXPECT_EQ(encodeStatus(h.controller->stop()).dump(),
            R"({"running":false,"port":0,"urls":null,"version":0,"pinSet":false})");
  EXPECT_TRUE(h.remembered.empty());
  // The harness settings hold another port and a PIN, yet the status before the first start shows
  // 8570 and no PIN: asking for the status does not take the settings over.
  EXPECT_EQ(encodeStatus(h.controller->status()).dump(),
            R"({"running":false,"port":8570,"urls":null,"version":0,"pinSet":false})");

  const auto started = h.controller->start();
  ASSERT_FALSE(started.error);
  const std::string port = std::to_string(h.port());
  EXPECT_EQ(encodeStatus(started.status).dump(),
            R"({"running":true,"port":)" + port + R"(,"urls":["http://192.168.1.20:)" + port +
                R"(","http://10.0.0.5:)" + port + R"("],"version":0,"pinSet":true})");
  // Idempotent while running: no second event, no second save.
  EXPECT_FALSE(h.controller->start().error);
  EXPECT_EQ(h.eventsNamed("webctrl-status").size(), 1u);
  // The message says whether a PIN is set, not what it is. One entry also shows that the second
  // start said nothing.
  EXPECT_EQ(h.said, (std::vector<std::string>{"WebController: gestartet auf Port " + port +
                                              " (PIN: true)"}));

  const auto stopped = h.controller->stop();
  EXPECT_FALSE(stopped.running);
  EXPECT_FALSE(stopped.urls.has_value());
  // One save for each real change. The stop before the first start and the repeated start left no
  // entry.
  EXPECT_EQ(h.remembered, (std::vector<bool>{true, false}));
  const auto events = h.eventsNamed("webctrl-status");
  ASSERT_EQ(events.size(), 2u);
  // The fallback is the opposite of the expected value here and in the next check, so an event
  // without the key fails.
  EXPECT_EQ(events[0].value.value("running", false), true);
  EXPECT_EQ(events[1].value.value("running", true), false);
  // No answer at all is expected, not an error status: after the stop nothing accepts connections
  // on the port.
  EXPECT_FALSE(h.client().Get("/api/version"));
}

// The first harness has to keep running while the second tries its port. A failed start leaves no
// event and no saved state. Only the beginning of the message is compared, because the reason
// after it comes from the system.
TEST(WebControllerStatus, ATakenPortFailsAndChangesNothing) {
  Harness first;
  ASSERT_FALSE(first.controller->start().error);
  Harness h;
  h.settings.port = first.port();
  const auto started = h.controller->start();
  ASSERT_TRUE(started.error);
  EXPECT_TRUE(started.error->message().starts_with("port " + std::to_string(first.port()) +
                                                   " belegt oder nicht verfügbar: "))
      << started.error->message();
  EXPECT_FALSE(started.status.running);
  EXPECT_TRUE(h.events.empty());
  EXPECT_TRUE(h.remembered.empty());

  // A port of 0 or below means 8570.
  Harness zero;
  zero.settings.port = -3;
  const auto z = zero.controller->start();
  // Only the port in the status is checked, not whether the start worked, so the test also holds
  // on a machine where 8570 is in use.
  EXPECT_EQ(z.status.port, 8570);
  zero.controller->shutdown();
}

// A connection from `source` (a loopback address of its own) posting one request.
int postFrom(const std::string& source, int port, const std::string& path, const std::string& body,
             std::string* reply = nullptr) {
  // Binding before connecting fixes the source address the server sees. The source port stays 0,
  // so the kernel picks a free one. Returns -1 when binding or connecting fails, leaving reply as
  // it was, and also when the answer has no readable status line.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  // Connection: close lets the read loop below run until the server hangs up, so it needs no
  // Content-Length handling.
  const std::string request = "POST " + path +
                              " HTTP/1.1\r\nHost: tablet\r\nConnection: close\r\n"
                              "Content-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string text;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // Gives up after 5 s of silence and works with whatever has arrived by then.
    if (::poll(&p, 1, 5000) <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (reply != nullptr) *reply = text;
  // Stays -1 when sscanf finds no status line, for example after an empty answer.
  int status = -1;
  std::sscanf(text.c_str(), "HTTP/1.1 %d", &status);
  return status;
}

// Counted from the fifth wrong PIN, the clock runs like this: wait until 1000 ms; wrong at 1001,
// so wait until 3001; refused at 2501; wrong at 3002, so wait until 7002; refused at 6002;
// accepted at 7003. The two refused tries carry the right PIN and do not lengthen the wait.
TEST(WebControllerAttempts, WrongPinsHoldTheirAddressBackWithAGrowingDelay) {
  Harness h("4711");
  ASSERT_FALSE(h.controller->start().error);
  const int port = h.port();
  const auto auth = [&](const std::string& from, const std::string& pin) {
    return postFrom(from, port, "/api/auth", R"({"pin":")" + pin + R"("})");
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(auth("127.0.0.2", "000" + std::to_string(i)), 401) << i;
  // The fifth wrong PIN is still answered, then the address waits 1 s …
  EXPECT_EQ(auth("127.0.0.2", "0005"), 401);
  std::string reply;
  // Even the right PIN gets 429 during the wait, so a guess made in that time reveals nothing
  // about the PIN.
  EXPECT_EQ(postFrom("127.0.0.2", port, "/api/auth", R"({"pin":"4711"})", &reply), 429);
  EXPECT_NE(reply.find("Retry-After: 1\r\n"), std::string::npos) << reply;
  // … also for the PIN header, while another address logs in as before.
  EXPECT_EQ(postFrom("127.0.0.2", port, "/api/fire", R"({"buttonId":"b1"})"), 401);
  EXPECT_EQ(auth("127.0.0.3", "4711"), 200);

  // Each further wrong PIN doubles the wait: 2 s, then 4 s.
  h.advance(1001ms);
  EXPECT_EQ(auth("127.0.0.2", "0006"), 401);
  h.advance(1500ms);
  EXPECT_EQ(auth("127.0.0.2", "4711"), 429);
  h.advance(501ms);
  EXPECT_EQ(auth("127.0.0.2", "0007"), 401);
  h.advance(3s);
  EXPECT_EQ(auth("127.0.0.2", "4711"), 429);
  // Once the wait is over the right PIN passes and clears the count.
  h.advance(1001ms);
  EXPECT_EQ(auth("127.0.0.2", "4711"), 200);
  // Two plain 401 answers in a row show the count was cleared. Had it gone on, the first of them
  // would have been the eighth wrong PIN and started another wait.
  EXPECT_EQ(auth("127.0.0.2", "0008"), 401);
  EXPECT_EQ(auth("127.0.0.2", "0009"), 401);

  const auto lines = h.logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "WEBCTRL wrong PIN from 127.0.0.2 (1 in the last 60 s)");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "WEBCTRL wrong PIN from 127.0.0.2 (5 in the last 60 s), further PINs from "
                      "there refused for 1000 ms"),
            lines.end());
  // The right PIN was sent several times, both refused and accepted, and must not turn up in the
  // log in either case.
  for (const auto& line : lines) EXPECT_EQ(line.find("4711"), std::string::npos) << line;
}

// Wrong PINs in the header count like wrong logins. Four, a pause of 61 s and four more stay below
// five within 60 s, so the right PIN passes. It also clears the count: the next five wrong ones
// all get 401, and only then does the right PIN meet 429.
TEST(WebControllerAttempts, WrongHeaderPinsCountAndAQuietMinuteForgetsThem) {
  Harness h("4711");
  ASSERT_FALSE(h.controller->start().error);
  auto c = h.client();
  const auto surface = [&](const std::string& pin) {
    const auto r = c.Get("/api/surface", {{"X-Cuvelo-Pin", pin}});
    return r ? r->status : -1;
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(surface("1111"), 401);
  h.advance(61s);  // the four fall out of the window
  for (int i = 0; i < 4; ++i) EXPECT_EQ(surface("2222"), 401);
  EXPECT_EQ(surface("4711"), 200);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(surface("3333"), 401);
  EXPECT_EQ(surface("4711"), 429);
}

// Without a PIN or a surface, a press of b1 would be accepted and emitted, so size is the only
// reason left for refusing it.
TEST(WebControllerLimits, BodiesBeyondTheRouteLimitAreRefusedUnread) {
  Harness h;
  ASSERT_FALSE(h.controller->start().error);
  auto c = h.client();
  // Trailing spaces are valid after a JSON value, so the padded body would still parse. Together
  // with the object in front it is longer than the limit.
  const std::string pad(kFireBodyLimit, ' ');
  const auto fire = c.Post("/api/fire", R"({"buttonId":"b1"})" + pad, "application/json");
  ASSERT_TRUE(fire);
  EXPECT_EQ(fire->status, 413);
  const auto auth = c.Post("/api/auth", std::string(kAuthBodyLimit + 1, ' '), "application/json");
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->status, 413);
  EXPECT_TRUE(h.eventsNamed("webctrl-fire").empty());
}

// One kept-alive connection from a loopback client, sending requests by hand.
class Connection {
 public:
  explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~Connection() { ::close(fd_); }
  // The destructor closes the socket, so a copy would close the same descriptor twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }
  // True only when the kernel took all the bytes. MSG_NOSIGNAL turns a connection closed by the
  // server into a false result instead of a SIGPIPE that ends the test program.
  bool send(const std::string& data) {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // The status of the next answer on this connection (its body read to its length), -1 when
  // the connection ended first.
  int answer() {
    // The buffer lives for one call, so bytes past the first answer would be lost. Send one
    // request and read its answer before sending the next.
    std::string text;
    for (;;) {
      const auto head_end = text.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        size_t length = 0;
        if (const auto at = text.find("Content-Length: "); at != std::string::npos) {
          // The number starts 16 characters on, after the header name, colon and space, and stoul
          // stops at the line end. Without the header the length stays 0 and the answer ends with
          // its head.
          length = std::stoul(text.substr(at + 16));
        }
        if (text.size() >= head_end + 4 + length) break;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return -1;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return -1;
      text.append(buf, static_cast<size_t>(n));
    }
    int status = -1;
    std::sscanf(text.c_str(), "HTTP/1.1 %d", &status);
    return status;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Checks that a connection which has shown a valid cookie outlasts a crowd of strangers twice the
// size of the connection limit.
TEST(WebControllerLimits, ALoggedInTabletKeepsItsConnectionWhileStrangersCrowdTheServer) {
  net::HttpServerLimits limits = WebControllerDeps::defaultLimits();
  limits.max_connections = 6;
  limits.max_unproven = 3;
  Harness h("1357", {}, limits);
  ASSERT_FALSE(h.controller->start().error);
  auto c = h.client();
  const auto auth = c.Post("/api/auth", R"({"pin":"1357"})", "application/json");
  ASSERT_TRUE(auth);
  // Keeps just the name and value: 15 characters for cuvelo_webctrl= and 32 for the token make 47.
  // The attributes after them do not belong in a Cookie header.
  const std::string cookie = auth->get_header_value("Set-Cookie").substr(0, 47);
  const std::string request =
      "GET /api/version HTTP/1.1\r\nHost: tablet\r\nCookie: " + cookie + "\r\n\r\n";

  Connection tablet(h.port());
  ASSERT_TRUE(tablet.connected());
  ASSERT_TRUE(tablet.send(request));
  // Waits for the first answer, so the server has seen the cookie on this connection before the
  // crowd arrives.
  ASSERT_EQ(tablet.answer(), 200);
  // Strangers open connections and send half a request; the oldest of them make room for the
  // newer, the tablet's connection stays.
  std::vector<std::unique_ptr<Connection>> crowd;
  for (int i = 0; i < 12; ++i) {
    crowd.push_back(std::make_unique<Connection>(h.port()));
    // The blank line that ends a request head is missing, so these requests never complete. The
    // result is ignored because the server may already have dropped the connection.
    crowd.back()->send("GET /api/version HTTP/1.1\r\nHost: x\r\n");
  }
  // Real time, not the harness clock: the server's threads need a moment to take in the crowd.
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(tablet.send(request));
  EXPECT_EQ(tablet.answer(), 200);
}

// The PNG's pixel size from its IHDR chunk.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
  // Reads four bytes, highest first, so 00 00 01 00 gives 256. The step through uint8_t keeps
  // bytes of 0x80 and above from turning negative. Width is at offset 16 and height at 20, after
  // the 8-byte signature and the chunk's length and type, so the data needs at least 24 bytes.
  const auto be = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  return {be(16), be(20)};
}

// Collects 6 bits per character and writes a byte once 8 are there. For iVBO the values are 34,
// 21, 1 and 14: after V there are 12 bits, giving 0x89 with 4 left over, then B completes P and O
// completes N. Characters outside the alphabet are not skipped, so the text must have no line
// breaks.
std::string unbase64(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char ch : text) {
    if (ch == '=') break;
    bits = (bits << 6) | static_cast<uint32_t>(kAlphabet.find(ch));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

TEST(WebControllerQr, DecodesBackToItsTextAt256Pixels) {
  // Skipping leaves the whole test, including the check of the overlong text at its end.
  if (std::system("command -v zbarimg > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  }
  // The process id in the name keeps test programs running at the same time out of each other's
  // files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("cuvelo-qr-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const std::string& text : std::vector<std::string>{
           "http://192.168.178.21:8570", "http://10.0.0.5:65535/?x=äöü", std::string(120, 'a')}) {
    SCOPED_TRACE(text);
    const auto url = qrDataUrl(text);
    ASSERT_TRUE(url) << url.error().message();
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(url->starts_with(prefix));
    const std::string png = unbase64(url->substr(prefix.size()));
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(pngSize(png), (std::pair<uint32_t, uint32_t>{256, 256}));
    const auto file = dir / "qr.png";
    // The unnamed stream is closed at the end of this statement, so the whole image is on disk
    // before zbarimg opens it.
    std::ofstream(file, std::ios::binary) << png;
    // The binary setting asks for the bytes as they are, which the umlauts in the second text need
    // in order to compare equal.
    const std::string command = "zbarimg --raw -q -Sbinary " + file.string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string decoded;
    char buf[512];
    while (const size_t n = std::fread(buf, 1, sizeof buf, pipe)) decoded.append(buf, n);
    ::pclose(pipe);
    while (!decoded.empty() && decoded.back() == '\n') decoded.pop_back();
    EXPECT_EQ(decoded, text);
  }
  std::filesystem::remove_all(dir);
  // More than the largest code (version 40) holds.
  EXPECT_FALSE(qrDataUrl(std::string(3000, 'x')));
}

// Goes through the bridge by operation name, with the arguments as a JSON array. The bridge is
// declared after the harness and so is destroyed before the controller its operations refer to.
TEST(WebControllerOperations, AnswerTheStatusAndTheErrorsByName) {
  Harness h;
  bridge::Bridge b(1);
  registerOperations(b, *h.controller);
  const auto status = b.callNow("GetWebControllerStatus", nlohmann::json::array());
  ASSERT_TRUE(status.ok);
  EXPECT_EQ(status.result.value("port", 0), 8570);
  const auto bad = b.callNow("SetWebControllerSurface", nlohmann::json::array({"{nope"}));
  EXPECT_FALSE(bad.ok);
  // The controller's own error text arrives at the caller unchanged.
  EXPECT_EQ(bad.error, "ungültiges Surface-JSON");
  const auto good = b.callNow("SetWebControllerSurface", nlohmann::json::array({"{}"}));
  ASSERT_TRUE(good.ok);
  // The rejected text before it did not count, so the first valid surface gets version 1.
  EXPECT_EQ(good.result.value("version", 0), 1);
  const auto qr = b.callNow("GetWebControllerQR", nlohmann::json::array({"http://x:1"}));
  ASSERT_TRUE(qr.ok);
  EXPECT_TRUE(qr.result.get<std::string>().starts_with("data:image/png;base64,"));
  const auto started = b.callNow("StartWebController", nlohmann::json::array());
  ASSERT_TRUE(started.ok) << started.error;
  EXPECT_TRUE(started.result.value("running", false));
  const auto stopped = b.callNow("StopWebController", nlohmann::json::array());
  EXPECT_FALSE(stopped.result.value("running", true));
}

}  // namespace
}  // namespace cuvelo::remote
