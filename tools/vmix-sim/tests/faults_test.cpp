// Faults switched on through POST /sim/fault, seen the way the app would see them.

#include <gtest/gtest.h>

#include <thread>

#include "tools/vmix-sim/tests/sim_test_support.h"

namespace cuvelo::vmixsim::testing {
namespace {

// Polls `condition` until it holds or `timeout` passes.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(Faults, ErrorStatusForOneFunctionLeavesTheStateAlone) {
  RunningSim s;
  const auto set =
      s.post("/sim/fault", R"({"error": {"status": 503, "body": "vMix busy", "function": "cut"}})");
  ASSERT_EQ(set.status, 200) << set.body;

  const auto cut = s.get("/api/?Function=Cut");
  EXPECT_EQ(cut.status, 503);
  EXPECT_EQ(cut.body, "vMix busy");
  EXPECT_EQ(s.at("/vmix/active"), "2");
  // Other functions and the document are not affected.
  EXPECT_EQ(s.call("Function=PreviewInput&Input=7"), 200);
  EXPECT_EQ(s.at("/vmix/preview"), "7");

  // Without a function name every function fails.
  ASSERT_EQ(s.post("/sim/fault", R"({"error": {"status": 500}})").status, 200);
  EXPECT_EQ(s.call("Function=SetVolume&Input=9&Value=10"), 500);
  EXPECT_EQ(s.get("/api").status, 200);

  ASSERT_EQ(s.client().Delete("/sim/fault")->status, 200);
  EXPECT_EQ(s.call("Function=Cut"), 200);
  EXPECT_EQ(s.at("/vmix/active"), "7");
}

TEST(Faults, DelayHoldsEveryApiAnswer) {
  RunningSim s;
  ASSERT_EQ(s.post("/sim/fault", R"({"delayMs": 1500})").status, 200);
  // A client that gives up sooner gets no answer at all …
  auto impatient = s.client(300ms);
  EXPECT_FALSE(impatient.Get("/api/?Function=Cut"));
  // … a patient one gets it, not before the delay.
  const auto start = std::chrono::steady_clock::now();
  auto res = s.client(10s).Get("/api");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);

  ASSERT_EQ(s.post("/sim/fault", R"({"delayMs": 0})").status, 200);
  EXPECT_TRUE(s.client(1s).Get("/api"));
}

TEST(Faults, DropCutsTheAnswerHalfway) {
  RunningSim s;
  const size_t full = s.document().size();
  ASSERT_EQ(s.post("/sim/fault", R"({"drop": true})").status, 200);
  auto res = s.client().Get("/api");
  EXPECT_TRUE(!res || res->body.size() < full);
  ASSERT_EQ(s.post("/sim/fault", R"({"drop": false})").status, 200);
  EXPECT_EQ(s.document().size(), full);
}

TEST(Faults, RefuseClosesTheHttpPortForAWhile) {
  RunningSim s;
  const int port = s.sim->httpPort();
  const auto set = s.post("/sim/fault", R"({"refuseMs": 1500})");
  ASSERT_EQ(set.status, 200);
  EXPECT_TRUE(eventually([&] { return connectionRefused(port); }, 5s));
  // The same port answers again afterwards.
  EXPECT_TRUE(eventually([&] {
    auto res = s.client(1s).Get("/api");
    return res && res->status == 200;
  }));
}

TEST(Faults, TcpDropAllEndsEveryConnection) {
  RunningSim s;
  TcpClient a(s.sim->tcpPort()), b(s.sim->tcpPort());
  a.send("SUBSCRIBE ACTS\r\n");
  ASSERT_TRUE(a.waitForLine("SUBSCRIBE OK ACTS"));
  ASSERT_TRUE(b.waitForLine("VERSION OK 27.0.0.81"));
  ASSERT_EQ(s.post("/sim/fault", R"({"tcp": {"dropAll": true}})").status, 200);
  EXPECT_TRUE(a.closedByPeer());
  EXPECT_TRUE(b.closedByPeer());
  // A reconnect is welcome.
  TcpClient again(s.sim->tcpPort());
  EXPECT_TRUE(again.waitForLine("VERSION OK 27.0.0.81"));
}

TEST(Faults, TcpRefuseUntilSwitchedOff) {
  RunningSim s;
  const int port = s.sim->tcpPort();
  ASSERT_EQ(s.post("/sim/fault", R"({"tcp": {"refuse": true}})").status, 200);
  EXPECT_TRUE(eventually([&] { return connectionRefused(port); }, 5s));
  ASSERT_EQ(s.post("/sim/fault", R"({"tcp": {"refuse": false}})").status, 200);
  EXPECT_TRUE(eventually([&] { return !connectionRefused(port); }, 5s));
  TcpClient again(port);
  EXPECT_TRUE(again.waitForLine("VERSION OK 27.0.0.81"));
}

TEST(Faults, TcpSilentHoldsConnectionsOpenAndMuteUntilSwitchedOff) {
  RunningSim s;
  TcpClient a(s.sim->tcpPort());
  a.send("SUBSCRIBE ACTS\r\n");
  ASSERT_TRUE(a.waitForLine("SUBSCRIBE OK ACTS"));
  ASSERT_EQ(s.post("/sim/fault", R"({"tcp": {"silent": true}})").status, 200);
  a.send("VERSION\r\n");
  ASSERT_EQ(s.get("/api/?Function=Cut").status, 200);
  // Neither the answer nor the push comes, and the connection is not closed either.
  EXPECT_FALSE(a.waitForLine("VERSION OK 27.0.0.81", 300ms));
  EXPECT_FALSE(a.closedByPeer(100ms));

  ASSERT_EQ(s.post("/sim/fault", R"({"tcp": {"silent": false}})").status, 200);
  // What waited goes out: the push queued during the silence, then the answer.
  EXPECT_TRUE(a.waitForLine("ACTS OK Input 3 1"));
  EXPECT_TRUE(a.waitForLine("VERSION OK 27.0.0.81"));
}

TEST(Faults, RejectsWhatItDoesNotKnow) {
  RunningSim s;
  for (const char* body : {R"({"delay": 5})", R"({"error": {"status": 200}})", R"({"refuseMs": 0})",
                           R"({"tcp": {"drop": true}})", R"({"tcp": {"silent": 1}})", "not json"}) {
    const auto res = s.post("/sim/fault", body);
    EXPECT_EQ(res.status, 400) << body;
    EXPECT_TRUE(res.body.starts_with("bad fault: ")) << res.body;
  }
  EXPECT_EQ(nlohmann::json::parse(s.get("/sim/fault").body)["delayMs"], 0);
}

}  // namespace
}  // namespace cuvelo::vmixsim::testing
