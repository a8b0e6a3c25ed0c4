#include "vmix/acts_parse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <pugixml.hpp>

#include "core/text.h"
#include "core/utf8.h"
#include "vmix/playback_monitor.h"

namespace cuvelo::vmix {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

bool digitsAndPoints(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; });
}

// Stores `value` under `key` when it differs (a missing key counts as ""); true when stored.
bool store(ActsMap& values, std::string_view key, std::string_view value) {
  const auto it = values.find(key);
  if (it == values.end()) {
    if (value.empty()) return false;
    values.emplace(std::string(key), std::string(value));
    return true;
  }
  if (it->second == value) return false;
  it->second.assign(value);
  return true;
}

constexpr std::string_view kPlayingSeq = "InputPlayingSeq";

// The counter a map value holds; 0 when it holds none.
uint64_t counterValue(const ActsMap& values, std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end()) return 0;
  uint64_t n = 0;
  const auto* first = it->second.data();
  const auto* last = first + it->second.size();
  const auto [end, error] = std::from_chars(first, last, n);
  return error == std::errc() && end == last ? n : 0;
}

// The start tags of a document, one after another: name and the text up to its '>'.
class TagScanner {
 public:
  explicit TagScanner(std::string_view text) : text_(text) {}

  struct Tag {
    std::string_view name;
    std::string_view attributes;  // after the name, up to (not including) '>' or "/>"
    size_t end = 0;               // just after '>'
  };

  std::optional<Tag> next() {
    while (true) {
      const size_t open = text_.find('<', pos_);
      if (open == std::string_view::npos) return std::nullopt;
      size_t p = open + 1;
      pos_ = p;
      if (p >= text_.size() || text_[p] == '/' || text_[p] == '!' || text_[p] == '?') continue;
      while (p < text_.size() && !isBlank(text_[p]) && text_[p] != '>' && text_[p] != '/') ++p;
      Tag tag;
      tag.name = text_.substr(open + 1, p - open - 1);
      // The tag ends at the first '>' outside a quoted attribute value.
      const size_t attributes_start = p;
      char quote = 0;
      while (p < text_.size() && (quote != 0 || text_[p] != '>')) {
        if (quote != 0) {
          if (text_[p] == quote) quote = 0;
        } else if (text_[p] == '"' || text_[p] == '\'') {
          quote = text_[p];
        }
        ++p;
      }
      if (p >= text_.size()) return std::nullopt;
      tag.attributes = text_.substr(attributes_start, p - attributes_start);
      tag.end = p + 1;
      pos_ = tag.end;
      return tag;
    }
  }

  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The value of attribute `name` in a start tag's attribute text; nullopt when it has none.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name) {
  size_t p = 0;
  const size_t n = attributes.size();
  while (p < n) {
    while (p < n && (isBlank(attributes[p]) || attributes[p] == '/')) ++p;
    const size_t name_start = p;
    while (p < n && attributes[p] != '=' && !isBlank(attributes[p])) ++p;
    const std::string_view found = attributes.substr(name_start, p - name_start);
    while (p < n && isBlank(attributes[p])) ++p;
    if (p >= n || attributes[p] != '=') return std::nullopt;  // not attribute syntax
    ++p;
    while (p < n && isBlank(attributes[p])) ++p;
    if (p >= n || (attributes[p] != '"' && attributes[p] != '\'')) return std::nullopt;
    const char quote = attributes[p++];
    const size_t value_start = p;
    while (p < n && attributes[p] != quote) ++p;
    if (p >= n) return std::nullopt;
    if (found == name) return attributes.substr(value_start, p - value_start);
    ++p;
  }
  return std::nullopt;
}

// The digits of an element written "<name>digits</name>" whose start tag is `tag`.
std::optional<std::string_view> digitContent(const TagScanner& scanner,
                                             const TagScanner::Tag& tag) {
  if (!tag.attributes.empty()) return std::nullopt;
  const std::string_view text = scanner.text();
  const size_t close = text.find('<', tag.end);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view content = text.substr(tag.end, close - tag.end);
  if (!allDigits(content)) return std::nullopt;
  const std::string_view rest = text.substr(close);
  if (!rest.starts_with("</") || !rest.substr(2).starts_with(tag.name) ||
      !rest.substr(2 + tag.name.size()).starts_with(">")) {
    return std::nullopt;
  }
  return content;
}

// The playback log's name of an input from its start tag's attribute text, with entities and
// blanks in the values read as the playback monitor's XML reader reads them (the tag alone is
// parsed; the document may be 20 MiB).
std::string inputName(std::string_view attributes) {
  const std::string_view own = core::trimEnd(attributes, " \t\r\n/");
  std::string tag = "<input ";
  tag += own;
  tag += "/>";
  pugi::xml_document doc;
  if (!doc.load_buffer(tag.data(), tag.size())) return {};
  const pugi::xml_node input = doc.child("input");
  std::string name = playbackInputName(input.attribute("title").as_string(),
                                       input.attribute("shortTitle").as_string());
  core::makeValidUtf8(name);
  return name;
}

}  // namespace

bool actsParseLine(std::string_view line, ActsMap& values) {
  // Titles and names in a line are vMix's bytes; the map goes out as JSON, so a byte that is not
  // UTF-8 becomes U+FFFD here instead of failing the encoder on the emit thread.
  if (!core::isValidUtf8(line)) return actsParseLine(core::toValidUtf8(line), values);
  constexpr std::string_view kPrefix = "ACTS OK ";
  if (!line.starts_with(kPrefix)) return false;

  // Fields after "ACTS OK": the name, its arguments, the value. The key collects the name and
  // every field but the last; the last one seen is the value.
  std::string key;
  std::string_view name;
  std::string_view first_argument;
  std::string_view last;
  size_t count = 0;
  size_t p = kPrefix.size();
  while (true) {
    while (p < line.size() && isBlank(line[p])) ++p;
    if (p >= line.size()) break;
    const size_t start = p;
    while (p < line.size() && !isBlank(line[p])) ++p;
    const std::string_view field = line.substr(start, p - start);
    ++count;
    if (count == 1) {
      name = field;
      key.assign(field);
    } else {
      if (count == 2) {
        first_argument = field;
      } else {
        key += ':';
        key.append(last);
      }
      last = field;
    }
  }
  if (count < 2) return false;  // "ACTS OK <Name>" alone says nothing
  // The play counter is ours: a peer that names it ("InputPlayingSeq 1 <n>", or
  // "InputPlayingSeq:1 <n>" with the colon in the name) would set it.
  if (key.starts_with(kPlayingSeq)) return false;

  bool changed = store(values, key, last);
  if (name == "InputPlaying" && count == 3 && last == "1") {
    // Counted on every such line: a list that starts its next item reports "1" again. Unsigned,
    // so the 2^64th line wraps to 0, which still reads as a change.
    std::string seq_key(kPlayingSeq);
    seq_key += ':';
    seq_key.append(first_argument);
    values[seq_key] = std::to_string(counterValue(values, seq_key) + 1);
    changed = true;
  }
  return changed;
}

std::optional<std::string> actsLevelText(std::string_view percent) {
  double value = 0;
  const auto [end, error] = std::from_chars(percent.data(), percent.data() + percent.size(), value);
  if (error != std::errc() || end != percent.data() + percent.size()) return std::nullopt;
  value = std::clamp(value / 100.0, 0.0, 1.0);
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

ActsSnapshot actsReadSnapshot(std::string_view document) {
  ActsSnapshot snapshot;
  bool master_seen = false;
  auto addLevel = [&snapshot](std::string key, std::string_view percent) {
    if (auto level = actsLevelText(percent)) snapshot.levels.emplace_back(std::move(key), *level);
  };

  TagScanner scanner(document);
  while (const auto tag = scanner.next()) {
    const std::string_view name = tag->name;
    if (name == "input") {
      const auto number = attribute(tag->attributes, "number");
      const auto volume = attribute(tag->attributes, "volume");
      if (number && volume && allDigits(*number) && digitsAndPoints(*volume)) {
        addLevel("InputVolume:" + std::string(*number), *volume);
      }
      if (number && allDigits(*number) && !snapshot.names.contains(*number)) {
        snapshot.names.emplace(std::string(*number), inputName(tag->attributes));
      }
    } else if (name == "master") {
      if (master_seen) continue;
      const auto volume = attribute(tag->attributes, "volume");
      if (volume && digitsAndPoints(*volume)) {
        master_seen = true;
        addLevel("MasterVolume", *volume);
      }
    } else if (name.size() == 4 && name.starts_with("bus") && name[3] >= 'A' && name[3] <= 'G') {
      const auto volume = attribute(tag->attributes, "volume");
      if (volume && digitsAndPoints(*volume)) {
        addLevel("Bus" + std::string(1, name[3]) + "Volume", *volume);
      }
    } else if (name == "active" && !snapshot.program) {
      if (const auto digits = digitContent(scanner, *tag)) snapshot.program = std::string(*digits);
    } else if (name == "preview" && !snapshot.preview) {
      if (const auto digits = digitContent(scanner, *tag)) snapshot.preview = std::string(*digits);
    }
  }
  return snapshot;
}

bool actsApplySnapshot(const ActsSnapshot& snapshot, ActsMap& values) {
  bool changed = false;
  for (const auto& [key, level] : snapshot.levels) changed |= store(values, key, level);

  // Tally as the snapshot has it: what was on program or preview before is off now. The keys
  // of one prefix sit together in the sorted map.
  for (const std::string_view prefix : {"Input:", "InputPreview:"}) {
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.starts_with(prefix);
         ++it) {
      if (it->second == "1") {
        it->second = "0";
        changed = true;
      }
    }
  }
  if (snapshot.program) {
    values["Input:" + *snapshot.program] = "1";
    changed = true;
  }
  if (snapshot.preview) {
    values["InputPreview:" + *snapshot.preview] = "1";
    changed = true;
  }
  return changed;
}

}  // namespace cuvelo::vmix
