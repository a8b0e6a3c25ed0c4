#pragma once

// The inputs of a vMix instance as the backend reads them from vMix's state document (`GET /api`,
// or a saved copy of it), and the network side of the state operations: the live read, the
// connection test and the status probe. Choosing the instance, its mode and the settings is the
// caller's part (operations_state.cpp).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_codec.h"
#include "net/http_client.h"
#include "platform/error.h"

namespace cuvelo::vmix {

// Whole-exchange time-outs: a state read, and the status probe that GetVmixStatus runs for each
// instance one after the other.
inline constexpr std::chrono::milliseconds kStateReadTimeout{5000};
inline constexpr std::chrono::milliseconds kStatusProbeTimeout{2000};

// One item of a list input (VideoList, Photos, …).
struct VmixListItem {
  int index = 0;              // 1-based position in the list
  std::string source;         // the item's text, trimmed: a full file path on the vMix machine
  std::string name;           // source after its last "/" or "\\"
  bool selected = false;      // JSON: left out when false
  std::int64_t duration = 0;  // ms; only mock files carry it. JSON: left out when 0

  bool operator==(const VmixListItem&) const = default;
};

// One input. Also the element of the enhanced mock file.
struct VmixInput {
  std::string key;  // the input number in decimal when vMix gives no key
  int number = 0;
  std::string type;
  std::string title;  // the full title; shortTitle is not used
  std::string state;
  std::int64_t duration = 0;  // ms
  std::int64_t position = 0;  // ms
  int volume = 0;             // a fractional fader value is rounded to the nearest whole number
  bool muted = false;
  std::string thumbnail;            // a data URL, only in mock files. JSON: left out when empty
  std::vector<VmixListItem> items;  // JSON: left out when empty

  bool operator==(const VmixInput&) const = default;
};

// JSON keys as the fields are named, in the order above. Decoding follows the codec's rules: a
// value of the wrong kind throws codec::DecodeError, unknown keys are dropped.
codec::json encodeJson(const VmixListItem& item);
void decodeJson(const codec::json& j, VmixListItem& out, const std::string& path);
codec::json encodeJson(const VmixInput& input);
void decodeJson(const codec::json& j, VmixInput& out, const std::string& path);
// The same objects with the keys in field order, for files people read.
nlohmann::ordered_json encodeOrderedJson(const VmixInput& input);

// `inputs` > `input` below the root element, whatever the root is called, in document order.
// `number`, `position` and `duration` must be empty (0) or whole numbers; `volume` may also
// carry a fraction ("59.96953" reads as 60). Anything else, and any text that is not XML,
// fails with "XML Parse Error: %w". No inputs is an empty list.
Result<std::vector<VmixInput>> parseVmixInputsFromXML(std::string_view bytes);

// The numbers in the root's `preview` and `active` elements; 0 when missing or not a number.
struct ProgramAndPreview {
  int preview = 0;
  int program = 0;
};
ProgramAndPreview parseProgramAndPreview(std::string_view bytes);

// Where a session log line goes: (category, message).
using StateLog = std::function<void(const std::string& category, const std::string& message)>;

// "http://<host>:<port>/api" with the host rule.
std::string stateUrl(const std::string& ip, int port);

// GET /api. No answer: "vMix nicht erreichbar: %w". Any status is an answer.
Result<net::HttpResponse> fetchStateDocument(const std::string& ip, int port,
                                             std::chrono::milliseconds timeout);

// The live half of GetVmixInputs: the state read (5 s), "vMix API returned status %d" for any
// status but 200, then the reader.
Result<std::vector<VmixInput>> readLiveInputs(const std::string& ip, int port);

// The network half of TestVmixConnection, logged under "VMIX_TEST": "Testing URL: %s", then
// "SUCCESS - %s connected (HTTP %d)" or "FAILED - %s returned HTTP %d" (the answer: whether
// the status is 200), or "Connection failed - %s: %v" and the transport error.
Result<bool> testStateConnection(const std::string& target, const std::string& ip, int port,
                                 const StateLog& log);

// GetVmixStatus for one live instance: whether /api answers 200 within 2 s.
bool stateAnswers(const std::string& ip, int port);

// GetPreviewImage: "http://<host>:<port>/snapshot/<index>", no request.
std::string previewImageUrl(const std::string& ip, int port, int index);

}  // namespace cuvelo::vmix
