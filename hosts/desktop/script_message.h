#pragma once

// A message from the window's script that the bridge's text path left to the tree: a call or an
// emitted event. The script is our own page, but a message of the wrong shape must be dropped
// here, not throw inside GTK's signal handler, where an exception ends the program.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace cuvelo::hosts {

struct ScriptMessage {
  std::string type;  // "call" or "emit"
  std::string name;
  nlohmann::json id;                    // a call's, as the script sent it
  std::optional<nlohmann::json> value;  // a call's arguments or an event's value, if sent
};

inline std::optional<ScriptMessage> readScriptMessage(const std::string& text) {
  const nlohmann::json msg = nlohmann::json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return std::nullopt;
  const auto textOf = [&msg](const char* key) -> std::string {
    const auto it = msg.find(key);
    return it != msg.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto valueOf = [&msg](const char* key) -> std::optional<nlohmann::json> {
    const auto it = msg.find(key);
    if (it == msg.end()) return std::nullopt;
    return *it;
  };
  ScriptMessage m{textOf("type"), textOf("name"), msg.value("id", nlohmann::json()), {}};
  if (m.type == "call" && msg.contains("id")) {
    m.value = valueOf("args");
    return m;
  }
  if (m.type == "emit" && !m.name.empty()) {
    m.value = valueOf("value");
    return m;
  }
  return std::nullopt;
}

}  // namespace cuvelo::hosts
