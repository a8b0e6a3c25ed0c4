#pragma once

// The plan file: one YAML document holding the Plan record under the YAML keys of
// plan_fields.h.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "plan/plan.h"
#include "platform/error.h"

namespace cuvelo::plan {

// Reads a plan document. Keys the records do not know are ignored, missing keys leave the
// field empty (timestamps: the zero time). Malformed YAML or a value of the wrong kind fails
// the whole read with the reader's message, e.g.
//   yaml: line 12, column 12: cues[0].pos: expected an integer, got "abc"
// and a cue overlay that is neither a mapping nor a bare channel number with
//   cannot unmarshal CueOverlay: expected struct or integer
// A document more than a plan can be fails too (see yaml_tree.h): nested deeper than 64
// levels, an alias inside the node it names, or aliases that would make the plan larger than
// the file's own weight twice over or that plus 16 MiB:
//   yaml: document nested too deeply at line 3 (at most 64 levels)
//   yaml: alias at line 4 is inside the node it names
//   yaml: line 2: aliases expand the document too far (beyond 17 MiB)
Result<Plan> readPlanYaml(std::string_view text);

// Writes a plan document: keys in record order, free maps sorted, four spaces per level,
// block sequences, empty text as "", text that would read as another type quoted.
std::string writePlanYaml(const Plan& plan);

// The same text handed to `sink` in pieces of about `piece_bytes` as it is written, so that a
// plan being saved never exists as one whole text too (a 10,000-cue plan is 48 MB of it, and
// building that string costs more per cue the larger it gets). The pieces stop once the sink
// answers false. Fits platform::writeFileAtomically's ContentWriter.
inline constexpr std::size_t kPlanYamlPiece = 256 * 1024;
void writePlanYaml(const Plan& plan, const std::function<bool(std::string_view)>& sink,
                   std::size_t piece_bytes = kPlanYamlPiece);

}  // namespace cuvelo::plan
