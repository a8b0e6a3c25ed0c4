#pragma once

// The JSON form of the plan records, as the UI sends and receives them. Decoding follows the
// codec's rules (core/json_codec.h): keys a record does not know are dropped, null is "absent",
// a value of the wrong kind throws DecodeError with its path ("cues[2].pos"). Encoding leaves
// out the keys marked "omitted when empty" in plan_fields.h.
//
// Each record also has a text form (core/json_text.h) that reads and writes the same JSON
// without a tree in between: a plan of 2,000 cues travels through the bridge in every edit.
//
// Include this header (not only plan.h) wherever a bridge operation takes or returns a plan
// record: the bridge finds these functions by argument-dependent lookup.

#include <string>

#include "core/json_codec.h"
#include "core/json_text.h"
#include "plan/plan.h"

namespace cuvelo::core {

// Timestamps travel as RFC 3339 text; null and "" stand for the zero time. Declared in the
// namespace of Timestamp, where argument-dependent lookup looks for them.
void decodeJson(const codec::json& j, Timestamp& out, const std::string& path);
codec::json encodeJson(const Timestamp& value);
bool readJsonText(codec::text::Reader& r, Timestamp& out);
void writeJsonText(codec::text::Writer& w, const Timestamp& value);

}  // namespace cuvelo::core

namespace cuvelo::plan {

using codec::json;
using core::decodeJson;
using core::encodeJson;
using core::readJsonText;
using core::writeJsonText;

// A cue overlay arrives either as {"channel", "inputKey"} or as a bare channel number.
void decodeJson(const json& j, CueOverlay& out, const std::string& path);
json encodeJson(const CueOverlay& value);
bool readJsonText(codec::text::Reader& r, CueOverlay& out);
void writeJsonText(codec::text::Writer& w, const CueOverlay& value);

#define CUVELO_PLAN_JSON(Type)                                        \
  void decodeJson(const json& j, Type& out, const std::string& path); \
  json encodeJson(const Type& value);                                 \
  bool readJsonText(codec::text::Reader& r, Type& out);               \
  void writeJsonText(codec::text::Writer& w, const Type& value);

CUVELO_PLAN_JSON(Contact)
CUVELO_PLAN_JSON(BasisDatenField)
CUVELO_PLAN_JSON(DynamicContact)
CUVELO_PLAN_JSON(ShowOverlay)
CUVELO_PLAN_JSON(ControllerGroup)
CUVELO_PLAN_JSON(PlanHeader)
CUVELO_PLAN_JSON(Banner)
CUVELO_PLAN_JSON(AudioFade)
CUVELO_PLAN_JSON(AudioBus)
CUVELO_PLAN_JSON(VmixCommand)
CUVELO_PLAN_JSON(TransportButton)
CUVELO_PLAN_JSON(TextLink)
CUVELO_PLAN_JSON(LetVizCommand)
CUVELO_PLAN_JSON(CueItem)
CUVELO_PLAN_JSON(Plan)

#undef CUVELO_PLAN_JSON

}  // namespace cuvelo::plan
