#pragma once

// One table per record: the field's YAML key, its JSON key and whether it is left out when
// empty. The JSON codec and the YAML reader and writer all walk these tables, so a field is
// named in exactly one place. The order of a table is the order in which keys are written.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "plan/plan.h"

namespace cuvelo::plan::fields {

enum class Omit {
  kNever,
  // Left out when empty text, 0, false, an empty list or map; an optional only when absent.
  kWhenEmpty,
};

template <class R, class T>
struct Field {
  using Record = R;
  using Type = T;
  std::string_view yaml;
  std::string_view json;
  T R::*member;
  Omit omit;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view yaml, std::string_view json, T R::*member,
                            Omit omit = Omit::kNever) {
  return {yaml, json, member, omit};
}
// Most records use the same key in both forms.
template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*member, Omit omit = Omit::kNever) {
  return {key, key, member, omit};
}

template <class R>
struct Fields;

template <class T>
concept Described = requires {
  Fields<T>::list;
};

constexpr Omit kOmit = Omit::kWhenEmpty;

template <>
struct Fields<Contact> {
  static constexpr auto list = std::tuple{
      field("produktion", &Contact::produktion),
      field("quillan", &Contact::quillan),
      field("ithotline", &Contact::ithotline),
      field("ansprechpartner", &Contact::ansprechpartner),
      field("tonvip", &Contact::tonvip),
      field("tontarvel", &Contact::tontarvel),
  };
};

template <>
struct Fields<BasisDatenField> {
  static constexpr auto list = std::tuple{
      field("label", &BasisDatenField::label),
      field("value", &BasisDatenField::value),
      field("placeholder", &BasisDatenField::placeholder, kOmit),
      field("type", &BasisDatenField::type, kOmit),
  };
};

template <>
struct Fields<DynamicContact> {
  static constexpr auto list = std::tuple{
      field("name", &DynamicContact::name),
      field("icon", &DynamicContact::icon),
      field("felder", &DynamicContact::felder),
  };
};

template <>
struct Fields<ShowOverlay> {
  static constexpr auto list = std::tuple{
      field("channel", &ShowOverlay::channel),
      field("active", &ShowOverlay::active),
      field("mode", &ShowOverlay::mode),
      field("input_key", "inputKey", &ShowOverlay::input_key, kOmit),
  };
};

template <>
struct Fields<ControllerGroup> {
  static constexpr auto list = std::tuple{
      field("id", &ControllerGroup::id),
      field("name", &ControllerGroup::name),
      field("keys", &ControllerGroup::keys),
      field("volume", &ControllerGroup::volume, kOmit),
      field("fade_ms", "fadeMs", &ControllerGroup::fade_ms, kOmit),
  };
};

template <>
struct Fields<PlanHeader> {
  using H = PlanHeader;
  static constexpr auto list = std::tuple{
      field("sendung", &H::sendung),
      field("live_grafik_column_name", &H::live_grafik_column_name),
      field("prod_nr", &H::prod_nr),
      field("version", &H::version),
      field("datum", &H::datum),
      field("von", &H::von),
      field("bis", &H::bis),
      field("laenge", &H::laenge),
      field("termine", &H::termine),
      field("kontakt1", &H::kontakt1),
      field("kontakt2", &H::kontakt2),
      field("custom_logo", &H::custom_logo),
      field("basis_daten_extra", "basisDatenExtra", &H::basis_daten_extra, kOmit),
      field("kontakte", &H::kontakte, kOmit),
      field("created", &H::created),
      field("modified", &H::modified),
      field("show_overlays", "showOverlays", &H::show_overlays, kOmit),
      field("auto_restart_before_playback", "autoRestartBeforePlayback",
            &H::auto_restart_before_playback, kOmit),
      field("default_drag_transition", "defaultDragTransition", &H::default_drag_transition, kOmit),
      field("default_image_duration", "defaultImageDuration", &H::default_image_duration, kOmit),
      field("video_list_durations", "videoListDurations", &H::video_list_durations, kOmit),
      field("controller_groups", "controllerGroups", &H::controller_groups, kOmit),
      field("web_controller_enabled", "webControllerEnabled", &H::web_controller_enabled, kOmit),
      field("category_labels", "categoryLabels", &H::category_labels, kOmit),
  };
};

template <>
struct Fields<Banner> {
  static constexpr auto list = std::tuple{
      field("enabled", &Banner::enabled),   field("media", &Banner::media),
      field("duration", &Banner::duration), field("type", &Banner::type),
      field("text", &Banner::text),
  };
};

template <>
struct Fields<AudioFade> {
  static constexpr auto list = std::tuple{
      field("enabled", &AudioFade::enabled, kOmit),
      field("volume", &AudioFade::volume, kOmit),
      field("duration", &AudioFade::duration, kOmit),
  };
};

template <>
struct Fields<AudioBus> {
  static constexpr auto list = std::tuple{
      field("enabled", &AudioBus::enabled, kOmit),
      field("value", &AudioBus::value, kOmit),
  };
};

template <>
struct Fields<VmixCommand> {
  using C = VmixCommand;
  static constexpr auto list = std::tuple{
      field("id", &C::id),
      field("name", &C::name),
      field("vmixCommand", &C::vmix_command),
      field("vmixInput", &C::vmix_input),
      field("vmixInputData", &C::vmix_input_data, kOmit),
      field("params", &C::params, kOmit),
      field("description", &C::description),
      field("category", &C::category),
      field("apiCall", &C::api_call),
      field("created", &C::created),
      field("thumbnail", &C::thumbnail, kOmit),
      field("inputTitle", &C::input_title, kOmit),
      field("inputDuration", &C::input_duration, kOmit),
      field("inputKey", &C::input_key, kOmit),
      field("savedDurationMs", &C::saved_duration_ms, kOmit),
      field("audioFade", &C::audio_fade, kOmit),
      field("audioBus", &C::audio_bus, kOmit),
      field("isMultiTransport", &C::is_multi_transport, kOmit),
  };
};

template <>
struct Fields<TransportButton> {
  using B = TransportButton;
  static constexpr auto list = std::tuple{
      field("id", &B::id),
      field("command_id", "commandId", &B::command_id),
      field("name", &B::name),
      field("icon", &B::icon),
      field("input_number", "inputNumber", &B::input_number, kOmit),
      field("input_data", "inputData", &B::input_data, kOmit),
      field("params", &B::params, kOmit),
      field("category", &B::category),
      field("thumbnail", &B::thumbnail, kOmit),
      field("inputTitle", &B::input_title, kOmit),
      field("inputDuration", &B::input_duration, kOmit),
      field("inputKey", &B::input_key, kOmit),
  };
};

template <>
struct Fields<TextLink> {
  static constexpr auto list = std::tuple{
      field("id", &TextLink::id),
      field("text", &TextLink::text),
      field("input_number", "inputNumber", &TextLink::input_number),
      field("input_data", "inputData", &TextLink::input_data, kOmit),
  };
};

template <>
struct Fields<LetVizCommand> {
  using L = LetVizCommand;
  static constexpr auto list = std::tuple{
      field("id", &L::id),
      field("name", &L::name),
      field("command", &L::command),
      field("params", &L::params, kOmit),
      field("description", &L::description),
      field("category", &L::category),
      field("api_call", "apiCall", &L::api_call),
      field("created", &L::created),
  };
};

template <>
struct Fields<CueOverlay> {
  static constexpr auto list = std::tuple{
      field("channel", &CueOverlay::channel),
      field("input_key", "inputKey", &CueOverlay::input_key),
  };
};

template <>
struct Fields<CueItem> {
  using C = CueItem;
  static constexpr auto list = std::tuple{
      field("id", &C::id),
      field("pos", &C::pos),
      field("laenge", &C::laenge),
      field("zeit", &C::zeit),
      field("zeit_bis", &C::zeit_bis),
      field("live_grafik", &C::live_grafik),
      field("live_grafik_color", &C::live_grafik_color),
      field("beitrag", &C::beitrag),
      field("sendeort", &C::sendeort),
      field("velmar_tv", &C::velmar_tv),
      field("vmix_effect", &C::vmix_effect),
      field("vmix_input", &C::vmix_input),
      field("banner", &C::banner, kOmit),
      field("notes", &C::notes),
      field("technical_notes", &C::technical_notes),
      field("vmix_commands", "vmixCommands", &C::vmix_commands, kOmit),
      field("transport_buttons", "transportButtons", &C::transport_buttons, kOmit),
      field("text_links", "textLinks", &C::text_links, kOmit),
      field("letviz_commands", "letVizCommands", &C::letviz_commands, kOmit),
      field("cue_overlays", "cueOverlays", &C::cue_overlays, kOmit),
      field("manualDuration", &C::manual_duration, kOmit),
  };
};

template <>
struct Fields<Plan> {
  static constexpr auto list = std::tuple{
      field("name", &Plan::name),
      field("description", &Plan::description),
      field("header", &Plan::header),
      field("cues", &Plan::cues),
  };
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Whether a field marked kWhenEmpty is left out.
template <class T>
bool isEmpty(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return !value.has_value();
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, FreeObject>) {
    return value.empty();  // a FreeObject is also empty when null
  } else if constexpr (std::is_arithmetic_v<T>) {
    return value == T{};
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();  // lists and maps
  } else {
    return false;  // records and timestamps are never left out
  }
}

// Calls fn(field) for every field of R, in table order.
template <class R, class Fn>
void forEachField(Fn&& fn) {
  std::apply([&](const auto&... f) { (fn(f), ...); }, Fields<R>::list);
}

}  // namespace cuvelo::plan::fields
