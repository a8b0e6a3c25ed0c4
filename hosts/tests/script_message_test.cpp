// Messages from the desktop window's script that reach the tree path: the shapes the page sends
// are read, any other shape is dropped without throwing (a throw in GTK's handler ends the
// program).

#include "hosts/desktop/script_message.h"

#include <gtest/gtest.h>

namespace cuvelo::hosts {
namespace {

using nlohmann::json;

TEST(ScriptMessage, ReadsCallsAndEventsAndDropsOtherShapes) {
  const auto call = readScriptMessage(R"({"type":"call","id":7,"name":"GetConfig","args":[1]})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->type, "call");
  EXPECT_EQ(call->name, "GetConfig");
  EXPECT_EQ(call->id, json(7));
  EXPECT_EQ(call->value, json::array({1}));

  const auto bare = readScriptMessage(R"({"type":"emit","name":"dom-ready"})");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->value.has_value());  // an event without a value, not one of null
  const auto null_value = readScriptMessage(R"({"type":"emit","name":"x","value":null})");
  ASSERT_TRUE(null_value && null_value->value);
  EXPECT_TRUE(null_value->value->is_null());

  for (const char* dropped : {
           "",
           "not json",
           "[1,2]",
           R"({"type":7,"id":1,"name":"GetConfig"})",  // threw before: type not a text
           R"({"type":"emit","name":["x"]})",
           R"({"type":"call","name":"GetConfig"})",  // a call without an id has no answer
           R"({"type":"emit"})",
           R"({"type":"other","name":"x"})",
       }) {
    EXPECT_FALSE(readScriptMessage(dropped)) << dropped;
  }

  // A call whose name is not a text is still answered, as a call of no operation.
  const auto nameless = readScriptMessage(R"({"type":"call","id":1,"name":{"a":1}})");
  ASSERT_TRUE(nameless);
  EXPECT_EQ(nameless->name, "");
}

}  // namespace
}  // namespace cuvelo::hosts
