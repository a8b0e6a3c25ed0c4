#pragma once

// The benchmarks' large plan: cues of 5 commands each, as a show with many camera cuts and
// overlays carries them, with every field a real plan fills.

#include <string>

#include "plan/plan.h"
#include "plan/timeline.h"

namespace cuvelo::bench {

using namespace cuvelo::plan;

inline constexpr int kCommandsPerCue = 5;

inline VmixCommand command(int cue, int index) {
  const std::string key =
      "3c6f0a52-8d0e-4a57-9c64-" + std::to_string(100000000000LL + cue * 10 + index);
  VmixCommand c;
  c.id = "cmd_17645808" + std::to_string(cue * 10 + index);
  c.name = "Camera " + std::to_string(index + 1);
  c.vmix_command = index == 0 ? "Cut" : "OverlayInput1In";
  c.vmix_input = key;
  c.vmix_input_data = {{"key", key},        {"number", index + 1}, {"title", c.name},
                       {"type", "Capture"}, {"state", "Running"},  {"duration", 0},
                       {"position", 0},     {"loop", false},       {"muted", true},
                       {"volume", 100}};
  if (index == 2) c.params = {{"Duration", "500"}};
  c.description = "Cut to " + c.name;
  c.category = index == 0 ? "transition" : "overlay";
  c.api_call = "Function=" + c.vmix_command + "&Input=" + key;
  c.created = "2025-12-01T09:20:11.123Z";
  c.input_title = c.name;
  c.input_key = key;
  c.saved_duration_ms = 5000;
  return c;
}

inline Plan largePlan(int cues = 2000) {
  Plan plan;
  plan.name = "Benchmark Show";
  plan.header.sendung = "BENCHMARK";
  plan.header.von = "16:30:00";
  plan.header.termine = {"Aufbau, Technikprobe : 15:00 - 15:30 Uhr"};
  plan.header.created = Timestamp::now();
  plan.header.modified = plan.header.created;
  for (int i = 0; i < cues; ++i) {
    CueItem cue;
    cue.id = "cue_1764580502_" + std::to_string(i);
    cue.laenge = "02:30";
    cue.live_grafik = "Segment " + std::to_string(i + 1);
    cue.live_grafik_color = i % 3 == 0 ? "Blau" : "";
    cue.beitrag = "Beitrag über das Thema " + std::to_string(i);
    cue.sendeort = "Studio 1";
    cue.vmix_effect = "CUT";
    cue.banner = Banner{false, "", 10, "", ""};
    cue.notes = i % 10 == 0 ? "Achtung: Wechsel\nzur Außenstelle" : "";
    for (int k = 0; k < kCommandsPerCue; ++k) cue.vmix_commands.push_back(command(i, k));
    cue.cue_overlays = {{1, ""}};
    plan.cues.push_back(std::move(cue));
  }
  return recalculateTimeline(std::move(plan));
}

}  // namespace cuvelo::bench
