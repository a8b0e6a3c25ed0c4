// The simulated vMix: its document and side state behind one mutex. Every change is compared
// with the state before it and reported to the listener as ACTS lines and TALLY digits.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/vmix-sim/acts_snapshot.h"
#include "tools/vmix-sim/functions.h"
#include "tools/vmix-sim/playback.h"
#include "tools/vmix-sim/scenario.h"

namespace cuvelo::vmixsim {

struct StateChange {
  std::vector<std::string> acts;  // "ACTS OK …" lines, without line ends
  std::string tally;              // set when the TALLY digits changed
};

class SimState {
 public:
  // Called with the state mutex held, so listeners see changes in the order they happened;
  // it must only queue, never block.
  using Listener = std::function<void(const StateChange&)>;

  SimState(std::string scenario_text, Scenario scenario);

  void setListener(Listener listener);

  FunctionOutcome call(const FunctionCall& call);
  // Playback and fades up to now; called by the simulator's ticker.
  void tick();

  std::string document() const;
  std::string version() const;
  std::string tally() const;
  std::string actsQuery(const std::string& name, const std::string& arg) const;
  // The state in plain JSON for tests (GET /sim/state).
  nlohmann::json summary() const;

  // A new scenario replaces the state (PUT /sim/scenario); reset() goes back to the last one.
  std::expected<void, std::string> load(std::string_view scenario_text);
  void reset();

 private:
  enum class AutoPlay { Apply, Skip };
  // Runs `change` under the lock and reports what it changed.
  template <typename F>
  auto changing(AutoPlay auto_play, F&& change);

  mutable std::mutex state_mutex_;
  std::string scenario_text_;
  VmixDocument doc_;
  SideState side_;
  Clock::time_point last_tick_;
  Listener listener_;
};

}  // namespace cuvelo::vmixsim
