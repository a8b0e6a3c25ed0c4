/*
 * Saves the state of a vMix instance to a file and reads such files back as EnhancedMockData. The
 * enhanced save parses the state document, adds thumbnails and list item lengths to the inputs and
 * writes JSON; the raw save writes the received body untouched. Both settle the file name before
 * they contact vMix and share writeMockFile. Loading picks the form by the path's ending and
 * brings a raw document into the same record, so callers handle one type.
 */
#include "vmix/mock_files.h"

#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>

#include "core/local_time.h"
#include "core/text.h"
#include "core/utf8.h"
#include "platform/file_util.h"

namespace cuvelo::vmix {
namespace {

namespace fs = std::filesystem;
using codec::json;
using ordered_json = nlohmann::ordered_json;

Result<> checkTarget(const std::string& target) {
  // The explicit length 3 keeps the NUL in the searched set; without it the view would end before
  // that character and a NUL in the target would go unnoticed.
  if (target.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    return fail("invalid vMix target for a file name: " + json(target).dump());
  }
  return {};
}

// One body serves both JSON types. The plain json type sorts its keys, while ordered_json keeps
// them as inserted, so the order of the assignments below is the order of keys in the file.
template <class J>
J mockToJson(const EnhancedMockData& data) {
  J j = J::object();
  j["version"] = data.version;
  j["vmixType"] = data.vmix_type;
  j["timestamp"] = data.timestamp;
  j["source"] = data.source;
  J inputs = J::array();
  for (const auto& input : data.inputs) {
    // The inputs need the matching encoder: going through plain json first would lose their key
    // order before they reach the ordered document.
    if constexpr (std::is_same_v<J, ordered_json>) {
      inputs.push_back(encodeOrderedJson(input));
    } else {
      inputs.push_back(encodeJson(input));
    }
  }
  j["inputs"] = std::move(inputs);
  j["preview"] = data.preview;
  j["program"] = data.program;
  return j;
}

void fetchThumbnails(std::vector<VmixInput>& inputs, const ThumbnailFetch& fetch) {
  bool first = true;
  for (auto& input : inputs) {
    if (!takesMockThumbnail(input)) continue;
    // The pause falls only between two fetches: three eligible inputs cost two pauses, 200 ms, and
    // skipped inputs cost none.
    if (!first) std::this_thread::sleep_for(kMockThumbnailPause);
    first = false;
    // A picture that cannot be had leaves a grey tile; the save goes on.
    if (auto picture = fetch(input.key, kMockThumbnailWidth)) input.thumbnail = *picture;
  }
}

Result<fs::path> writeMockFile(const fs::path& folder, const std::string& name,
                               std::string_view content, unsigned mode) {
  const fs::path file = folder / name;
  if (auto written = platform::writeFileAtomically(file, content, mode); !written) {
    return std::unexpected(Error::wrap("Datei konnte nicht gespeichert werden", written.error()));
  }
  return file;
}

}  // namespace

json encodeJson(const EnhancedMockData& data) {
  return mockToJson<json>(data);
}

void decodeJson(const json& j, EnhancedMockData& out, const std::string& path) {
  if (!j.is_object()) {
    throw codec::DecodeError(path, std::string("expected an object, got ") + codec::kindName(j));
  }
  // Starting from a fresh record means a key absent from the JSON ends up as its default, not as
  // whatever the caller's object held before.
  out = EnhancedMockData{};
  const auto field = [&](const char* key, auto& value) {
    if (auto it = j.find(key); it != j.end()) {
      // The path tells the reader of an error where the bad value sits: "version" at the top
      // level, "x.version" when this record is nested under x.
      codec::decodeValue(*it, value, path.empty() ? std::string(key) : path + "." + key);
    }
  };
  field("version", out.version);
  field("vmixType", out.vmix_type);
  field("timestamp", out.timestamp);
  field("source", out.source);
  field("inputs", out.inputs);
  field("preview", out.preview);
  field("program", out.program);
}

// The JSON library throws while dumping text that is not UTF-8; the exception is turned into an
// error result here so that saving never has to catch it.
Result<std::string> encodeEnhancedMockFile(const EnhancedMockData& data) {
  try {
    return mockToJson<ordered_json>(data).dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    // Text that is not UTF-8 in a title or path.
    return fail(e.what());
  }
}

void applyVideoListDurations(std::vector<VmixInput>& inputs, const VideoListDurations& durations) {
  for (auto& input : inputs) {
    if (input.items.empty() || core::toLowerAscii(input.type) != "videolist") continue;
    // The key wins over the number for the whole input: once a map is found under the key, an item
    // missing from it is not looked up under the number.
    auto inner = durations.find(input.key);
    if (inner == durations.end()) inner = durations.find(std::to_string(input.number));
    if (inner == durations.end()) continue;
    for (auto& item : input.items) {
      // With a known length of 12000 for index 2, an item 2 of duration 0 becomes 12000, while one
      // that already has 8000 keeps it.
      if (item.duration >= 1) continue;
      const auto known = inner->second.find(std::to_string(item.index));
      if (known != inner->second.end() && known->second > 0) item.duration = known->second;
    }
  }
}

bool takesMockThumbnail(const VmixInput& input) {
  const std::string type = core::toLowerAscii(input.type);
  return type == "video" || type == "image" || type == "videolist" || type == "photos" ||
         type == "powerpoint";
}

fs::path mockFolder(const platform::Folders& folders) {
  return platform::documentsPreferringDokumente(folders) / "Cuvelo" / "mock";
}

bool isEnhancedMockPath(const std::string& path) {
  // The size test must come first: for a shorter path size() - 5 wraps around to a huge offset and
  // substr would throw.
  return path.size() >= 5 &&
         core::toLowerAscii(std::string_view(path).substr(path.size() - 5)) == ".json";
}

Result<std::string> enhancedMockFileName(const std::string& target,
                                         std::chrono::system_clock::time_point at,
                                         bool with_thumbnails) {
  if (auto checked = checkTarget(target); !checked) return std::unexpected(checked.error());
  return "vmix_" + target + "_mock_" + core::formatLocal(at, "%Y-%m-%d_%H-%M-%S") +
         (with_thumbnails ? "_with_thumbnails" : "") + ".json";
}

Result<std::string> rawMockFileName(const std::string& target,
                                    std::chrono::system_clock::time_point at) {
  if (auto checked = checkTarget(target); !checked) return std::unexpected(checked.error());
  return "vmix_" + target + "_mock_" + core::formatLocal(at, "%Y-%m-%d_%H-%M-%S") + ".xml";
}

Result<fs::path> saveVmixStateAsMockEnhanced(const EnhancedMockRequest& request,
                                             const StateLog& log) {
  // The name is checked before vMix is asked: a refused target should not cost a capture.
  auto name = enhancedMockFileName(request.target, request.at, request.with_thumbnails);
  if (!name) return std::unexpected(name.error());

  auto response = fetchStateDocument(request.ip, request.port, kMockCaptureTimeout);
  if (!response) return std::unexpected(response.error());
  auto inputs = parseVmixInputsFromXML(response->body);
  if (!inputs) return std::unexpected(inputs.error());
  const ProgramAndPreview tally = parseProgramAndPreview(response->body);

  // The presence of the fetch function decides whether pictures are loaded; with_thumbnails
  // affects only the file name and the log line. This step and the next change the inputs in
  // place, so both must precede the move into data.
  if (request.thumbnails) fetchThumbnails(*inputs, request.thumbnails);
  applyVideoListDurations(*inputs, request.durations);

  EnhancedMockData data;
  data.version = "1.0";
  data.vmix_type = request.target;
  data.timestamp = core::localRfc3339(request.at);
  data.source = request.ip + ":" + std::to_string(request.port);
  data.inputs = std::move(*inputs);
  data.preview = tally.preview;
  data.program = tally.program;
  auto text = encodeEnhancedMockFile(data);
  if (!text) return std::unexpected(text.error());

  // A folder that cannot be made shows up as the write's error.
  std::error_code ec;
  fs::create_directories(request.folder, ec);
  auto file = writeMockFile(request.folder, *name, *text, 0666);
  if (!file) return file;
  log("MOCK_SAVE", "Enhanced mock saved: " + *name + " (" + std::to_string(data.inputs.size()) +
                       " inputs, thumbnails: " + (request.with_thumbnails ? "true" : "false") +
                       ")");
  return file;
}

Result<fs::path> saveVmixStateAsMock(const std::string& target, const std::string& ip, int port,
                                     const fs::path& folder, const StateLog& log,
                                     std::chrono::system_clock::time_point at) {
  auto name = rawMockFileName(target, at);
  if (!name) return std::unexpected(name.error());
  auto response = fetchStateDocument(ip, port, kStateReadTimeout);
  if (!response) return std::unexpected(response.error());
  // The body is not parsed before it is written, so the status is the only thing that keeps an
  // error page from being stored as a state document.
  if (response->status != 200) {
    return fail("vMix API returned status " + std::to_string(response->status));
  }

  std::error_code ec;
  fs::create_directories(folder, ec);
  // An existing folder is no error for create_directories, so this reports only a real failure,
  // and does so before any write is tried.
  if (ec) {
    return std::unexpected(Error::wrap("Verzeichnis konnte nicht erstellt werden",
                                       platform::osError("mkdir", folder, ec.value())));
  }
  auto file = writeMockFile(folder, *name, response->body, 0644);
  if (!file) return file;
  // The size is read back from the disk, not taken from the body, so the log states what is really
  // there. If that fails the caller gets an error although the write itself succeeded.
  const auto size = fs::file_size(*file, ec);
  if (ec) {
    return std::unexpected(Error::wrap("Datei-Verifizierung fehlgeschlagen",
                                       platform::osError("stat", *file, ec.value())));
  }
  log("MOCK_SAVE",
      "Mock file saved successfully: " + *name + " (" + std::to_string(size) + " bytes)");
  return file;
}

Result<EnhancedMockData> loadMockFileEnhanced(const std::string& path,
                                              std::chrono::system_clock::time_point read_at) {
  auto text = platform::readWholeFile(path);
  if (!text) return std::unexpected(text.error());

  // The ending alone decides, not the content: XML saved under a .json name fails as a JSON parse
  // error.
  if (isEnhancedMockPath(path)) {
    EnhancedMockData data;
    // The JSON reader refuses a file with one byte that is not UTF-8 (a title typed into an
    // editor saving Latin-1); such bytes read as U+FFFD instead. JSON's own syntax is ASCII, so
    // the repair never changes the document's structure.
    core::makeValidUtf8(*text);
    try {
      codec::decodeValue(json::parse(*text), data, "");
    } catch (const codec::DecodeError& e) {
      // The position goes in front of the message when there is one; an error at the document's
      // root has an empty path and stands alone.
      return std::unexpected(Error::wrap(
          "JSON Parse Error",
          Error(e.path().empty() ? std::string(e.what()) : e.path() + ": " + e.what())));
    } catch (const json::exception& e) {
      return std::unexpected(Error::wrap("JSON Parse Error", Error(e.what())));
    }
    return data;
  }

  auto inputs = parseVmixInputsFromXML(*text);
  if (!inputs) return std::unexpected(inputs.error());
  const ProgramAndPreview tally = parseProgramAndPreview(*text);
  // The raw document goes through the same two parsers as the enhanced save. List item lengths and
  // thumbnails are not filled in here, and source stays empty.
  EnhancedMockData data;
  data.version = "1.0";
  data.vmix_type = "unknown";
  data.timestamp = core::localRfc3339(read_at);
  data.inputs = std::move(*inputs);
  data.preview = tally.preview;
  data.program = tally.program;
  return data;
}

}  // namespace cuvelo::vmix
