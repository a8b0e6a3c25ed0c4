#include "bridge/event_bus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace cuvelo::bridge {
namespace {

TEST(EventBus, DeliversInOrderWithAndWithoutValue) {
  EventBus bus;
  std::vector<std::string> seen;
  bus.on("tick", [&](const EventBus::Value& v) { seen.push_back(v ? v->dump() : "none"); });
  bus.emit("tick");
  bus.emit("tick", nlohmann::json("a"));
  bus.deliverFromUi("tick", nlohmann::json(2));
  bus.emit("other", nlohmann::json(1));
  bus.drain();
  EXPECT_EQ(seen, (std::vector<std::string>{"none", "\"a\"", "2"}));
}

TEST(EventBus, OnceFiresOnceAndOffStops) {
  EventBus bus;
  int once = 0, always = 0;
  bus.once("e", [&](const EventBus::Value&) { ++once; });
  const auto id = bus.on("e", [&](const EventBus::Value&) { ++always; });
  bus.emit("e");
  bus.emit("e");
  bus.drain();
  bus.off(id);
  bus.emit("e");
  bus.drain();
  EXPECT_EQ(once, 1);
  EXPECT_EQ(always, 2);
}

TEST(EventBus, BackendEventsReachSinksUiEventsDoNot) {
  EventBus bus;
  std::vector<std::string> to_ui;
  bus.addUiSink([&](const std::string& name, const EventBus::Value&) { to_ui.push_back(name); });
  int heard = 0;
  bus.on("open-file", [&](const EventBus::Value&) { ++heard; });
  bus.emit("open-file", nlohmann::json("/a.cuvelo"));
  bus.deliverFromUi("open-file", nlohmann::json("/b.cuvelo"));
  bus.drain();
  EXPECT_EQ(to_ui, std::vector<std::string>{"open-file"});
  EXPECT_EQ(heard, 2);
}

TEST(EventBus, AFailingListenerDoesNotStopTheOthers) {
  EventBus bus;
  int later = 0;
  bus.on("e", [](const EventBus::Value&) { throw std::runtime_error("bad listener"); });
  bus.on("e", [&](const EventBus::Value&) { ++later; });
  bus.emit("e");
  bus.emit("e");
  bus.drain();
  EXPECT_EQ(later, 2);
}

// A sink that encodes strictly (as the hosts did) throws on a Latin-1 byte; a listener may throw
// anything. Neither may end the emitting thread or the bus, and the next event still arrives.
TEST(EventBus, ThrowingSinksAndListenersAreLoggedAndTheNextEventArrives) {
  EventBus bus;
  std::mutex mutex;
  std::vector<std::string> logged;
  bus.setErrorLog([&](const std::string& category, const std::string& message) {
    std::lock_guard lock(mutex);
    logged.push_back(category + " " + message.substr(0, message.find(':')));
  });
  std::vector<std::string> sent;
  bus.addUiSink([&](const std::string&, const EventBus::Value& v) { sent.push_back(v->dump()); });
  int heard = 0;
  bus.on("vmix-acts", [](const EventBus::Value& v) {
    if (v->contains("bad")) throw 42;
  });
  bus.on("vmix-acts", [&](const EventBus::Value&) { ++heard; });

  bus.emit("vmix-acts", nlohmann::json{{"bad", "Input\xe9 1"}});
  bus.emit("vmix-acts", nlohmann::json{{"Input:1", "1"}});
  bus.drain();
  EXPECT_EQ(sent, std::vector<std::string>{R"({"Input:1":"1"})"});
  EXPECT_EQ(heard, 2);
  std::lock_guard lock(mutex);
  EXPECT_EQ(logged, (std::vector<std::string>{"EVENTS sink of \"vmix-acts\" failed",
                                              "EVENTS listener of \"vmix-acts\" failed"}));
}

// A listener that hangs must not make the queue grow without end: what does not fit is dropped,
// counted, and each burst of drops is one line in the error log.
TEST(EventBus, AFullQueueDropsCountsAndLogsOncePerBurst) {
  constexpr std::size_t kBound = 4;
  EventBus bus(kBound);
  std::mutex mutex;
  std::vector<std::string> logged;
  bus.setErrorLog([&](const std::string& category, const std::string& message) {
    std::lock_guard lock(mutex);
    logged.push_back(category + " " + message);
  });
  std::vector<int> seen;
  std::promise<void> entered;
  std::promise<void> release;
  auto released = release.get_future().share();
  bus.on("e", [&](const EventBus::Value& v) {
    const int n = v->get<int>();
    seen.push_back(n);
    if (n == 0) {
      entered.set_value();
      released.wait();
    }
  });
  // Sinks run on the emitting thread and still see every event.
  int to_ui = 0;
  bus.addUiSink([&](const std::string&, const EventBus::Value&) { ++to_ui; });

  bus.emit("e", 0);
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  for (int n = 1; n <= 10; ++n) bus.emit("e", n);  // 1..4 queue up, 5..10 are dropped
  EXPECT_EQ(bus.droppedEvents(), 6u);
  release.set_value();
  bus.drain();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(to_ui, 11);

  // The queue has room again: events arrive, and the burst was one line.
  bus.emit("e", 11);
  bus.drain();
  EXPECT_EQ(seen.back(), 11);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0],
              "EVENTS queue full (4 events): dropping \"e\" and what follows until the listeners "
              "catch up");
  }
}

}  // namespace
}  // namespace cuvelo::bridge
