#include "plan/plan_yaml.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <functional>
#include <utility>

#include "core/utf8.h"
#include "core/yaml_scalar.h"
#include "core/yaml_tree.h"
#include "plan/plan_fields.h"

namespace cuvelo::plan {
namespace {

namespace yaml = core::yaml;

// ---------------------------------------------------------------------------------------------
// Reading. One of the readers of yaml_tree.h turns the text into nodes; this walks them along
// the field tables. Plain scalars are typed here: where an integer belongs, the scalar must
// read as an integer, and so on. Text fields take any scalar as written.

using yaml::Node;
using yaml::Tree;
using Kind = yaml::Node::Kind;

// Where a value sits in the plan ("cues[2].pos"); only turned into text for a message.
struct PathStep {
  const PathStep* parent = nullptr;
  std::string_view key;
  std::size_t index = 0;
  bool is_index = false;
};

void appendPath(std::string& out, const PathStep* step) {
  if (step == nullptr) return;
  appendPath(out, step->parent);
  if (step->is_index) {
    out += '[' + std::to_string(step->index) + ']';
  } else if (!step->key.empty()) {
    if (!out.empty()) out += '.';
    out += step->key;
  }
}

struct ReadError {
  std::string message;
};

// At most `max` bytes of `text`, cut at a character boundary.
std::string_view headOf(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

std::string describe(const Node& node) {
  switch (node.kind) {
    case Kind::kMapping:
      return "a mapping";
    case Kind::kSequence:
      return "a sequence";
    case Kind::kScalar: {
      const auto head = headOf(node.scalar(), 60);
      return "\"" + std::string(head) + (head.size() < node.scalar().size() ? "…\"" : "\"");
    }
    default:
      return "nothing";
  }
}

[[noreturn]] void failAt(const Node& node, const PathStep& at, std::string_view what) {
  std::string message = "yaml: ";
  if (node.line != yaml::kNone) {
    message += "line " + std::to_string(node.line + 1) + ", column " +
               std::to_string(node.column + 1) + ": ";
  }
  std::string path;
  appendPath(path, &at);
  if (!path.empty()) message += path + ": ";
  message += what;
  throw ReadError{std::move(message)};
}

[[noreturn]] void wrongKind(const Node& node, const PathStep& at, std::string_view expected) {
  failAt(node, at, "expected " + std::string(expected) + ", got " + describe(node));
}

// The tree as the reader walks it. An alias in the tree is one node however much it holds, so
// what a walk takes in can be far more than the file: ten levels of ten aliases are ten
// billion nodes in 600 bytes. Each node visited is paid for from an allowance: the tree's own
// weight (a walk without aliases visits each node once) plus that much again or 16 MiB,
// whichever is more, for what aliases add. A node weighs 64 bytes plus its text, roughly what it
// becomes in the plan, so the allowance also bounds the plan's memory.
class Source {
 public:
  static constexpr std::uint64_t kAliasFloor = std::uint64_t{16} << 20;

  explicit Source(const Tree& tree)
      : tree_(tree), limit_(tree.weight() + std::max(tree.weight(), kAliasFloor)), left_(limit_) {}

  const Node& at(std::uint32_t index) const { return tree_.at(index); }

  void take(const Node& node) {
    const std::uint64_t cost = Tree::kNodeWeight + node.size;
    if (cost > left_) {
      std::string message = "yaml: ";
      if (node.line != yaml::kNone) message += "line " + std::to_string(node.line + 1) + ": ";
      throw ReadError{message + "aliases expand the document too far (beyond " +
                      std::to_string(limit_ >> 20) + " MiB)"};
    }
    left_ -= cost;
  }

 private:
  const Tree& tree_;
  std::uint64_t limit_;
  std::uint64_t left_;
};

bool isPlain(const Node& node) {
  return node.kind == Kind::kScalar && !node.text;
}

std::int64_t readInteger(const Node& node, const PathStep& at) {
  if (isPlain(node)) {
    if (const auto value = yaml::integer(node.scalar())) return *value;
    if (yaml::looksLikeInteger(node.scalar())) failAt(node, at, "integer out of range");
  }
  wrongKind(node, at, "an integer");
}

bool readFlag(const Node& node, const PathStep& at) {
  if (isPlain(node)) {
    if (const auto value = yaml::coreBool(node.scalar())) return *value;
    if (const auto value = yaml::legacyBool(node.scalar())) return *value;
  }
  wrongKind(node, at, "true or false");
}

// A plain scalar in a free object takes the type it reads as.
FreeObject scalarValue(const Node& node) {
  const std::string_view text = node.scalar();
  if (node.text) return std::string(text);
  if (const auto flag = yaml::coreBool(text)) return *flag;
  if (const auto number = yaml::integer(text)) return *number;
  if (yaml::looksLikeInteger(text) && text[0] != '-') {
    std::uint64_t big = 0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), big);
    if (error == std::errc() && end == text.data() + text.size()) return big;
  }
  if (const auto number = yaml::floatingPoint(text)) return *number;
  return std::string(text);
}

FreeObject freeValue(Source& tree, const Node& node, const PathStep& at) {
  switch (node.kind) {
    case Kind::kScalar:
      return scalarValue(node);
    case Kind::kSequence: {
      FreeObject out = FreeObject::array();
      std::size_t i = 0;
      for (auto c = node.first; c != yaml::kNone; c = tree.at(c).next) {
        const PathStep step{&at, {}, i++, true};
        tree.take(tree.at(c));
        out.push_back(freeValue(tree, tree.at(c), step));
      }
      return out;
    }
    case Kind::kMapping: {
      FreeObject out = FreeObject::object();
      for (auto k = node.first; k != yaml::kNone; k = tree.at(tree.at(k).next).next) {
        const Node& key = tree.at(k);
        tree.take(key);
        if (key.kind != Kind::kScalar) wrongKind(key, at, "a text key");
        std::string name(key.scalar());
        const PathStep step{&at, name};
        tree.take(tree.at(key.next));
        FreeObject value = freeValue(tree, tree.at(key.next), step);
        out[std::move(name)] = std::move(value);
      }
      return out;
    }
    default:
      return nullptr;
  }
}

template <class T>
void read(Source& tree, const Node& node, T& out, const PathStep& at);

template <class R>
using FieldReader = void (*)(Source&, const Node&, R&, const PathStep&);

template <class R>
struct FieldEntry {
  std::string_view key;
  FieldReader<R> read;
};

template <class R, std::size_t I>
void readFieldAt(Source& tree, const Node& node, R& record, const PathStep& at) {
  constexpr auto f = std::get<I>(fields::Fields<R>::list);
  read(tree, node, record.*(f.member), at);
}

template <class R, std::size_t... I>
constexpr std::array<FieldEntry<R>, sizeof...(I)> makeEntries(std::index_sequence<I...>) {
  return {FieldEntry<R>{std::get<I>(fields::Fields<R>::list).yaml, &readFieldAt<R, I>}...};
}

template <class R>
constexpr auto kEntries = makeEntries<R>(
    std::make_index_sequence<std::tuple_size_v<decltype(fields::Fields<R>::list)>>{});

// Keys the record does not know are skipped; a key given twice counts with its last value.
template <class R>
void readRecord(Source& tree, const Node& node, R& out, const PathStep& at) {
  const auto& entries = kEntries<R>;
  std::size_t next = 0;  // files list the keys in table order, so try the following one first
  for (auto k = node.first; k != yaml::kNone; k = tree.at(tree.at(k).next).next) {
    const Node& key = tree.at(k);
    tree.take(key);
    if (key.kind != Kind::kScalar) continue;
    for (std::size_t tries = 0; tries < entries.size(); ++tries) {
      const std::size_t i = (next + tries) % entries.size();
      if (entries[i].key != key.scalar()) continue;
      const PathStep step{&at, entries[i].key};
      entries[i].read(tree, tree.at(key.next), out, step);
      next = i + 1;
      break;
    }
  }
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};

template <class T>
void read(Source& tree, const Node& node, T& out, const PathStep& at) {
  if constexpr (fields::IsOptional<T>::value) {
    if (node.kind == Kind::kNull) {
      out.reset();
    } else {
      read(tree, node, out.emplace(), at);
    }
    return;
  } else {
    tree.take(node);
    out = T{};
    if (node.kind == Kind::kNull) return;  // null stands for "absent"
  }
  if constexpr (fields::IsOptional<T>::value) {
    // handled above
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (node.kind != Kind::kScalar) wrongKind(node, at, "a text");
    out = node.scalar();
  } else if constexpr (std::is_same_v<T, bool>) {
    out = readFlag(node, at);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    out = readInteger(node, at);
  } else if constexpr (std::is_same_v<T, Timestamp>) {
    const auto time =
        node.kind == Kind::kScalar ? Timestamp::parseYaml(node.scalar()) : std::nullopt;
    if (!time) wrongKind(node, at, "a timestamp");
    out = *time;
  } else if constexpr (std::is_same_v<T, FreeObject>) {
    if (node.kind != Kind::kMapping) wrongKind(node, at, "a mapping");
    out = freeValue(tree, node, at);
  } else if constexpr (std::is_same_v<T, CueOverlay>) {
    if (node.kind == Kind::kMapping) {
      readRecord(tree, node, out, at);
    } else if (isPlain(node) && yaml::integer(node.scalar())) {
      out.channel = *yaml::integer(node.scalar());
    } else {
      throw ReadError{"cannot unmarshal CueOverlay: expected struct or integer"};
    }
  } else if constexpr (IsVector<T>::value) {
    if (node.kind != Kind::kSequence) wrongKind(node, at, "a sequence");
    std::size_t i = 0;
    for (auto c = node.first; c != yaml::kNone; c = tree.at(c).next) {
      const PathStep step{&at, {}, i++, true};
      read(tree, tree.at(c), out.emplace_back(), step);
    }
  } else if constexpr (IsTextMap<T>::value) {
    if (node.kind != Kind::kMapping) wrongKind(node, at, "a mapping");
    for (auto k = node.first; k != yaml::kNone; k = tree.at(tree.at(k).next).next) {
      const Node& key = tree.at(k);
      tree.take(key);
      if (key.kind != Kind::kScalar) wrongKind(key, at, "a text key");
      const std::string name(key.scalar());
      const PathStep step{&at, name};
      read(tree, tree.at(key.next), out[name], step);
    }
  } else if constexpr (fields::Described<T>) {
    if (node.kind != Kind::kMapping) wrongKind(node, at, "a mapping");
    readRecord(tree, node, out, at);
  } else {
    static_assert(sizeof(T) == 0, "no YAML form for this type");
  }
}

// The stream must be UTF-8 (YAML allows nothing else); a file in a legacy 8-bit encoding is
// refused here, with the line of the first bad byte, rather than read into texts that the
// bridge's JSON cannot carry.
std::optional<std::size_t> firstInvalidUtf8Line(std::string_view text) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((c & 0xe0) == 0xc0) {
      length = 2, code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      length = 3, code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      length = 4, code = c & 0x07;
    } else {
      return line;
    }
    if (i + length > text.size()) return line;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return line;
      code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) {
      return line;
    }
    i += length;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Writing. The file's form is fixed down to the byte (four spaces per level, "- " items with
// the first key on the dash's line, [] and {} for empty collections, "" for empty text,
// double quotes for text that would read as another type). yaml-cpp's emitter cannot be made
// to produce it: with an indent of 4 it pads values ("n:  5") and items ("-   a"), leaves
// 16:30:00, 5 and true unquoted, and puts [] on a line of its own. So this small writer does
// it; yaml-cpp still reads the result.

class Writer {
 public:
  explicit Writer(std::size_t expected_size) { out_.reserve(expected_size); }
  // Hands the text to `sink` in pieces of about `piece_bytes` (a line may carry a piece past
  // it), keeping one piece in memory instead of the whole file.
  Writer(const std::function<bool(std::string_view)>& sink, std::size_t piece_bytes)
      : sink_(&sink), piece_bytes_(piece_bytes) {
    out_.reserve(piece_bytes + 4096);
  }
  std::string take() { return std::move(out_); }
  void finish() { flush(); }

  template <class R>
  void record(const R& value, int indent) {
    fields::forEachField<R>([&](const auto& f) {
      const auto& field = value.*f.member;
      if (f.omit == fields::Omit::kWhenEmpty && fields::isEmpty(field)) return;
      entry(f.yaml, field, indent);
    });
  }

 private:
  void flush() {
    if (!out_.empty() && !failed_) failed_ = !(*sink_)(out_);
    out_.clear();
  }

  // Starts a line at `indent`, unless the line already holds "- " for this node.
  void startLine(int indent) {
    if (sink_ != nullptr && out_.size() >= piece_bytes_) flush();
    if (continue_line_) {
      continue_line_ = false;
      return;
    }
    out_.append(static_cast<std::size_t>(indent), ' ');
  }

  void key(std::string_view text) {
    if (!core::isValidUtf8(text)) {
      key(core::toValidUtf8(text));  // see text()
      return;
    }
    if (yaml::needsQuotes(text)) {
      doubleQuoted(text);
    } else {
      out_ += text;
    }
  }

  template <class T>
  void entry(std::string_view name, const T& value, int indent) {
    startLine(indent);
    key(name);
    if constexpr (fields::IsOptional<T>::value) {
      if (value) {
        valueAfterKey(*value, indent);
      } else {
        out_ += ": null\n";
      }
    } else {
      valueAfterKey(value, indent);
    }
  }

  template <class T>
  void valueAfterKey(const T& value, int indent) {
    if constexpr (std::is_same_v<T, std::string>) {
      out_ += ": ";
      text(value, indent + 4);
    } else if constexpr (std::is_same_v<T, bool>) {
      out_ += value ? ": true\n" : ": false\n";
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      out_ += ": ";
      out_ += std::to_string(value);
      out_ += '\n';
    } else if constexpr (std::is_same_v<T, Timestamp>) {
      out_ += ": ";
      out_ += value.toRfc3339();
      out_ += '\n';
    } else if constexpr (std::is_same_v<T, FreeObject>) {
      freeAfterKey(value, indent);
    } else if constexpr (IsVector<T>::value) {
      if (value.empty()) {
        out_ += ": []\n";
        return;
      }
      out_ += ":\n";
      for (const auto& item : value) {
        startLine(indent + 4);
        out_ += "- ";
        sequenceItem(item, indent + 4);
      }
    } else if constexpr (IsTextMap<T>::value) {
      if (value.empty()) {
        out_ += ": {}\n";
        return;
      }
      out_ += ":\n";
      for (const auto& [name, item] : value) entry(name, item, indent + 4);
    } else if (writesNothing(value)) {
      // A present record whose fields are all absent (an audio fade of no settings of its
      // own) must not read back as absent, which a bare "key:" would.
      out_ += ": {}\n";
    } else {
      out_ += ":\n";
      record(value, indent + 4);
    }
  }

  template <class R>
  static bool writesNothing(const R& value) {
    bool nothing = true;
    fields::forEachField<R>([&](const auto& f) {
      if (f.omit != fields::Omit::kWhenEmpty || !fields::isEmpty(value.*f.member)) {
        nothing = false;
      }
    });
    return nothing;
  }

  // After "- " at column `dash`.
  template <class T>
  void sequenceItem(const T& item, int dash) {
    if constexpr (std::is_same_v<T, std::string>) {
      text(item, dash + 4);
    } else {
      continue_line_ = true;
      record(item, dash + 2);
    }
  }

  void freeAfterKey(const FreeObject& value, int indent) {
    if ((value.is_object() || value.is_array()) && !value.empty()) {
      out_ += ":\n";
      freeCollection(value, indent + 4);
    } else {
      out_ += ": ";
      freeScalar(value, indent + 4);
    }
  }

  void freeCollection(const FreeObject& value, int indent) {
    if (value.is_object()) {
      for (auto it = value.begin(); it != value.end(); ++it) {
        startLine(indent);
        key(it.key());
        freeAfterKey(it.value(), indent);
      }
      return;
    }
    for (const auto& item : value) {
      startLine(indent);
      out_ += "- ";
      if ((item.is_object() || item.is_array()) && !item.empty()) {
        continue_line_ = true;
        freeCollection(item, indent + 2);
      } else {
        freeScalar(item, indent + 4);
      }
    }
  }

  void freeScalar(const FreeObject& value, int indent) {
    switch (value.type()) {
      case FreeObject::value_t::string:
        text(value.get_ref<const std::string&>(), indent);
        return;
      case FreeObject::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        break;
      case FreeObject::value_t::number_integer:
        out_ += std::to_string(value.get<std::int64_t>());
        break;
      case FreeObject::value_t::number_unsigned:
        out_ += std::to_string(value.get<std::uint64_t>());
        break;
      case FreeObject::value_t::number_float:
        yaml::appendFloat(out_, value.get<double>());
        break;
      case FreeObject::value_t::object:
        out_ += "{}";
        break;
      case FreeObject::value_t::array:
        out_ += "[]";
        break;
      default:
        out_ += "null";
        break;
    }
    out_ += '\n';
  }

  // A text value and its line end; lines of a literal block start at `block_indent`.
  void text(std::string_view value, int block_indent) {
    // The reader refuses a file that is not UTF-8, so bytes that are not would make the saved
    // plan unreadable; they are written as U+FFFD. Texts from the page and from the reader are
    // UTF-8 already.
    if (!core::isValidUtf8(value)) {
      text(core::toValidUtf8(value), block_indent);
      return;
    }
    if (fitsLiteralBlock(value)) {
      literalBlock(value, block_indent);
    } else if (yaml::needsQuotes(value)) {
      doubleQuoted(value);
      out_ += '\n';
    } else {
      out_ += value;
      out_ += '\n';
    }
  }

  // Multi-line text (an SVG logo, a note) reads best as a literal block. It can carry the text
  // unchanged only when no line has a trailing blank, the first line does not start with one,
  // and there are no control characters besides the line breaks; otherwise it is quoted.
  static bool fitsLiteralBlock(std::string_view value) {
    if (value.find('\n') == std::string_view::npos) return false;
    if (value.front() == ' ' || value.front() == '\n' || value.ends_with("\n\n")) return false;
    std::size_t start = 0;
    while (start < value.size()) {
      const auto end = std::min(value.find('\n', start), value.size());
      const auto line = value.substr(start, end - start);
      if ((!line.empty() && line.back() == ' ') || hasControl(line)) return false;
      start = end + 1;
    }
    return true;
  }

  static bool hasControl(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c < 0x20 || c == 0x7f) return true;
      if (c == 0xc2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9f) {
        return true;
      }
      if (line.substr(i, 3) == "\xe2\x80\xa8" || line.substr(i, 3) == "\xe2\x80\xa9" ||
          line.substr(i, 3) == "\xef\xbb\xbf") {
        return true;
      }
    }
    return false;
  }

  void literalBlock(std::string_view value, int indent) {
    const bool final_break = value.back() == '\n';
    out_ += final_break ? "|\n" : "|-\n";
    if (final_break) value.remove_suffix(1);
    std::size_t start = 0;
    while (start <= value.size()) {
      const auto end = std::min(value.find('\n', start), value.size());
      const auto line = value.substr(start, end - start);
      if (!line.empty()) out_.append(static_cast<std::size_t>(indent), ' ').append(line);
      out_ += '\n';
      start = end + 1;
    }
  }

  void doubleQuoted(std::string_view value) {
    out_ += '"';
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto c = static_cast<unsigned char>(value[i]);
      switch (c) {
        case '"':
          out_ += "\\\"";
          continue;
        case '\\':
          out_ += "\\\\";
          continue;
        case '\0':
          out_ += "\\0";
          continue;
        case '\t':
          out_ += "\\t";
          continue;
        case '\n':
          out_ += "\\n";
          continue;
        case '\r':
          out_ += "\\r";
          continue;
        default:
          break;
      }
      if (c < 0x20 || c == 0x7f) {
        hexEscape(c);
      } else if (c == 0xc2 && i + 1 < value.size() &&
                 static_cast<unsigned char>(value[i + 1]) <= 0x9f) {
        hexEscape(static_cast<unsigned char>(value[++i]));  // U+0080 … U+009F
      } else if (value.substr(i, 3) == "\xe2\x80\xa8") {
        out_ += "\\L";
        i += 2;
      } else if (value.substr(i, 3) == "\xe2\x80\xa9") {
        out_ += "\\P";
        i += 2;
      } else if (value.substr(i, 3) == "\xef\xbb\xbf") {
        out_ += "\\uFEFF";
        i += 2;
      } else {
        out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }

  void hexEscape(unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out_ += "\\x";
    out_ += kHex[c >> 4];
    out_ += kHex[c & 0xf];
  }

  std::string out_;
  bool continue_line_ = false;
  const std::function<bool(std::string_view)>* sink_ = nullptr;
  std::size_t piece_bytes_ = 0;
  bool failed_ = false;  // the sink refused a piece: the rest is dropped
};

}  // namespace

Result<Plan> readPlanYaml(std::string_view text) {
  // yaml-cpp converts UTF-16 and UTF-32 documents (recognised by their byte-order mark).
  const bool wide = text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff") ||
                    text.starts_with(std::string_view("\0\0\xfe\xff", 4));
  if (const auto line = wide ? std::nullopt : firstInvalidUtf8Line(text)) {
    return fail("yaml: invalid UTF-8 in line " + std::to_string(*line));
  }
  try {
    std::optional<Tree> tree = wide ? std::nullopt : yaml::readBlockYaml(text);
    if (!tree) tree = yaml::readFullYaml(text);
    const Node& root = tree->root();
    const PathStep top;
    if (root.kind != Kind::kNull && root.kind != Kind::kMapping) wrongKind(root, top, "a mapping");
    Plan plan;
    Source source(*tree);
    read(source, root, plan, top);
    return plan;
  } catch (const ReadError& e) {
    return fail(e.message);
  } catch (const yaml::Unreadable& e) {
    return fail(e.what());
  } catch (const YAML::Exception& e) {
    return fail(e.what());
  }
}

std::string writePlanYaml(const Plan& plan) {
  Writer writer(4096 + plan.cues.size() * 4096);
  writer.record(plan, 0);
  return writer.take();
}

void writePlanYaml(const Plan& plan, const std::function<bool(std::string_view)>& sink,
                   std::size_t piece_bytes) {
  Writer writer(sink, std::max<std::size_t>(piece_bytes, 1));
  writer.record(plan, 0);
  writer.finish();
}

}  // namespace cuvelo::plan
