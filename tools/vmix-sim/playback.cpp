#include "tools/vmix-sim/playback.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tools/vmix-sim/text_util.h"

namespace cuvelo::vmixsim {

std::string inputId(pugi::xml_node input) {
  const std::string key = input.attribute("key").value();
  return key.empty() ? std::string("#") + input.attribute("number").value() : key;
}

bool isList(pugi::xml_node input) {
  return equalsIgnoreCase(input.attribute("type").value(), "VideoList");
}

size_t listSize(pugi::xml_node input) {
  const auto children = input.child("list").children("item");
  return static_cast<size_t>(std::distance(children.begin(), children.end()));
}

bool isPlayable(pugi::xml_node input) {
  static const std::set<std::string> kTypes = {"video",         "videolist",    "audiofile",
                                               "replay",        "photos",       "powerpoint",
                                               "imagesequence", "replaypreview"};
  return kTypes.contains(toLower(input.attribute("type").value())) ||
         input.attribute("duration").as_llong() > 0;
}

void startPlaying(pugi::xml_node input) {
  auto state = input.attribute("state");
  if (equalsIgnoreCase(state.value(), "Completed")) input.attribute("position").set_value("0");
  state.set_value("Running");
}

void pausePlaying(pugi::xml_node input) {
  if (equalsIgnoreCase(input.attribute("state").value(), "Running")) {
    input.attribute("state").set_value("Paused");
  }
}

void selectItem(pugi::xml_node input, long index, const SideState& side) {
  long i = 1;
  pugi::xml_node chosen;
  for (auto item : input.child("list").children("item")) {
    item.remove_attribute("selected");
    if (i++ == index) chosen = item;
  }
  if (!chosen) return;
  auto selected = chosen.prepend_attribute("selected");
  selected.set_value("true");
  if (auto attr = input.attribute("selectedIndex")) {
    attr.set_value(index);
  } else {
    input.append_attribute("selectedIndex").set_value(index);
  }

  // vMix titles a list "<short title> - <file name of the item>".
  const std::string path(trim(VmixDocument::ownText(chosen)));
  const auto cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::string short_title = input.attribute("shortTitle").value();
  if (!short_title.empty()) {
    const std::string title = short_title + " - " + name;
    input.attribute("title").set_value(title.c_str());
    VmixDocument::setOwnText(input, title);
  }
  long duration = 0;
  if (const auto it = side.extras.find(inputId(input)); it != side.extras.end()) {
    const auto& durations = it->second.item_durations;
    if (index >= 1 && static_cast<size_t>(index) <= durations.size()) {
      duration = durations[static_cast<size_t>(index - 1)];
    }
  }
  input.attribute("duration").set_value(duration);
  input.attribute("position").set_value("0");
  if (equalsIgnoreCase(input.attribute("state").value(), "Completed")) {
    input.attribute("state").set_value("Paused");
  }
}

void advancePlayback(VmixDocument& doc, SideState& side, Clock::time_point now,
                     std::chrono::milliseconds elapsed) {
  for (auto input : doc.inputs()) {
    if (!equalsIgnoreCase(input.attribute("state").value(), "Running")) continue;
    const long duration = input.attribute("duration").as_int();
    if (duration <= 0) continue;  // a live source: nothing to move on
    long position = input.attribute("position").as_int() + static_cast<long>(elapsed.count());
    if (position >= duration) {
      const long selected = input.attribute("selectedIndex").as_int();
      if (input.attribute("loop").as_bool()) {
        position %= duration;
      } else if (isList(input) && selected >= 1 &&
                 static_cast<size_t>(selected) < listSize(input)) {
        selectItem(input, selected + 1, side);  // the list plays on with its next item
        continue;
      } else {
        position = duration;
        input.attribute("state").set_value("Completed");
      }
    }
    input.attribute("position").set_value(position);
  }

  for (auto it = side.fades.begin(); it != side.fades.end();) {
    const auto& fade = it->second;
    pugi::xml_node input;
    for (auto candidate : doc.inputs()) {
      if (inputId(candidate) == it->first) input = candidate;
    }
    const double done =
        fade.duration_ms <= 0
            ? 1.0
            : std::min(1.0, std::chrono::duration<double, std::milli>(now - fade.start).count() /
                                static_cast<double>(fade.duration_ms));
    if (input) {
      input.attribute("volume").set_value(
          formatDecimal(std::round((fade.from + (fade.to - fade.from) * done) * 100) / 100)
              .c_str());
    }
    it = (!input || done >= 1.0) ? side.fades.erase(it) : std::next(it);
  }
}

void applyAutoPlay(VmixDocument& doc, const SideState& side, long old_active, long new_active) {
  if (old_active == new_active) return;
  auto autoPlays = [&](pugi::xml_node input) {
    const auto it = side.extras.find(inputId(input));
    return it != side.extras.end() && it->second.auto_play && isPlayable(input);
  };
  if (auto off = doc.inputByNumber(old_active); off && autoPlays(off)) pausePlaying(off);
  if (auto on = doc.inputByNumber(new_active); on && autoPlays(on)) startPlaying(on);
}

}  // namespace cuvelo::vmixsim
