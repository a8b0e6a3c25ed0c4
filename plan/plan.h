#pragma once

// The show plan as it is stored and exchanged with the UI. Field names follow the file's keys
// (German show vocabulary: laenge length, zeit time, zeit_bis time until, live_grafik graphics
// line, beitrag segment, sendeort location). The YAML and JSON keys of every field, and which
// ones are left out when empty, live in plan_fields.h.
//
// "Absent" is kept apart from zero where it means something different: an optional flag or
// integer, and the banner of a cue.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/timestamp.h"

namespace cuvelo::plan {

// The date-time value lives in core/ because the YAML layer below the plan needs it to tell a
// timestamp from text; the plan keeps its name for it.
using core::Timestamp;

// A free mapping of text keys to any values (a copy of a vMix input's record). Null or an empty
// object means "none". nlohmann::json keeps object keys sorted, which is the order they are
// written in.
using FreeObject = nlohmann::json;

using TextMap = std::map<std::string, std::string>;

// Legacy contact block; all six fields are always written.
struct Contact {
  std::string produktion;
  std::string quillan;
  std::string ithotline;
  std::string ansprechpartner;
  std::string tonvip;
  std::string tontarvel;
  bool operator==(const Contact&) const = default;
};

struct BasisDatenField {
  std::string label;
  std::string value;
  std::string placeholder;
  std::string type;  // input type for the UI; empty means plain text
  bool operator==(const BasisDatenField&) const = default;
};

struct DynamicContact {
  std::string name;
  std::string icon;
  std::vector<BasisDatenField> felder;
  bool operator==(const DynamicContact&) const = default;
};

struct ShowOverlay {
  std::int64_t channel = 0;  // vMix overlay channel 1–8
  bool active = false;
  std::string mode;  // "always" or "no_cue"
  std::string input_key;
  bool operator==(const ShowOverlay&) const = default;
};

struct ControllerGroup {
  std::string id;
  std::string name;
  std::vector<std::string> keys;
  std::optional<std::int64_t> volume;   // absent or 0: 100
  std::optional<std::int64_t> fade_ms;  // absent: 500; 0 switches without a fade
  bool operator==(const ControllerGroup&) const = default;
};

struct PlanHeader {
  std::string sendung;
  std::string live_grafik_column_name;
  std::string prod_nr;
  std::string version;
  std::string datum;  // DD.MM.YYYY
  std::string von;    // show start, HH:MM:SS (also H:MM:SS, HH:MM, H:MM)
  std::string bis;    // show end, same forms
  std::string laenge;
  std::vector<std::string> termine;
  Contact kontakt1;
  Contact kontakt2;
  std::string custom_logo;  // SVG markup or empty
  std::vector<BasisDatenField> basis_daten_extra;
  std::vector<DynamicContact> kontakte;
  Timestamp created;
  Timestamp modified;
  std::vector<ShowOverlay> show_overlays;
  // Present (even when false) overrides the configured setting.
  std::optional<bool> auto_restart_before_playback;
  std::string default_drag_transition;
  std::int64_t default_image_duration = 0;  // seconds; 0: the configured value
  // input key (or number) → item index → duration in milliseconds
  std::map<std::string, std::map<std::string, std::int64_t>> video_list_durations;
  std::vector<ControllerGroup> controller_groups;
  bool web_controller_enabled = false;
  TextMap category_labels;
  bool operator==(const PlanHeader&) const = default;
};

struct Banner {
  bool enabled = false;
  std::string media;
  std::int64_t duration = 0;  // seconds
  std::string type;
  std::string text;
  bool operator==(const Banner&) const = default;
};

// A command's own audio around its transition. An absent record means "follow the settings";
// `enabled` false opts this command out of them. Every field may be absent on its own (the
// executor then takes the settings' value), so none of them is a plain zero.
struct AudioFade {
  std::optional<bool> enabled;
  std::optional<std::int64_t> volume;    // 0–100
  std::optional<std::int64_t> duration;  // milliseconds
  bool operator==(const AudioFade&) const = default;
};

struct AudioBus {
  std::optional<bool> enabled;
  std::optional<std::string> value;  // "M" or a bus letter "A"–"G"
  bool operator==(const AudioBus&) const = default;
};

struct VmixCommand {
  std::string id;
  std::string name;
  std::string vmix_command;  // vMix function or one of our pseudo-functions ("TextLabel", …)
  std::string vmix_input;    // input key or number; "ads_" prefix for the second instance
  FreeObject vmix_input_data;
  TextMap params;
  std::string description;
  std::string category;
  std::string api_call;
  std::string created;  // ISO 8601 text from the UI
  std::string thumbnail;
  std::string input_title;
  std::int64_t input_duration = 0;  // milliseconds
  std::string input_key;
  std::int64_t saved_duration_ms = 0;
  std::optional<AudioFade> audio_fade;
  std::optional<AudioBus> audio_bus;
  bool is_multi_transport = false;  // one of the buttons of a transport group for its input
  bool operator==(const VmixCommand&) const = default;
};

struct TransportButton {
  std::string id;
  std::string command_id;  // the vMix function
  std::string name;
  std::string icon;
  std::int64_t input_number = 0;
  FreeObject input_data;
  TextMap params;
  std::string category;
  std::string thumbnail;
  std::string input_title;
  std::int64_t input_duration = 0;
  std::string input_key;
  bool operator==(const TransportButton&) const = default;
};

struct TextLink {
  std::string id;
  std::string text;
  std::int64_t input_number = 0;
  FreeObject input_data;
  bool operator==(const TextLink&) const = default;
};

struct LetVizCommand {
  std::string id;
  std::string name;
  std::string command;
  TextMap params;
  std::string description;
  std::string category;
  std::string api_call;
  std::string created;
  bool operator==(const LetVizCommand&) const = default;
};

// Files may also hold a bare channel number instead of the mapping.
struct CueOverlay {
  std::int64_t channel = 0;  // 1–8
  std::string input_key;     // empty: the input the show overlays assign to the channel
  bool operator==(const CueOverlay&) const = default;
};

struct CueItem {
  std::string id;
  std::int64_t pos = 0;  // 1-based
  std::string laenge;    // MM:SS, HH:MM:SS, M'SS or minutes (timeline.h)
  std::string zeit;      // computed start, HH:MM:SS
  std::string zeit_bis;  // computed end, HH:MM:SS
  std::string live_grafik;
  std::string live_grafik_color;  // palette name (palette.h)
  std::string beitrag;
  std::string sendeort;
  std::string velmar_tv;
  std::string vmix_effect;  // legacy: CUT, FADE, WIPE or PREVIEW
  std::string vmix_input;   // legacy target of vmix_effect
  std::optional<Banner> banner;
  std::string notes;
  std::string technical_notes;
  std::vector<VmixCommand> vmix_commands;
  std::vector<TransportButton> transport_buttons;
  std::vector<TextLink> text_links;
  std::vector<LetVizCommand> letviz_commands;
  std::vector<CueOverlay> cue_overlays;
  // The length was typed by the operator: command edits leave `laenge` alone.
  bool manual_duration = false;
  bool operator==(const CueItem&) const = default;
};

struct Plan {
  std::string name;
  std::string description;
  PlanHeader header;
  std::vector<CueItem> cues;
  bool operator==(const Plan&) const = default;
};

}  // namespace cuvelo::plan
