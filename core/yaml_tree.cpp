#include "core/yaml_tree.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <sstream>

#include "core/text.h"
#include "core/utf8.h"
#include "core/yaml_scalar.h"

namespace cuvelo::core::yaml {
namespace {

using core::appendUtf8;

constexpr std::size_t kEnd = static_cast<std::size_t>(-1);

struct Line {
  std::string_view raw;  // without the line break
  std::uint32_t indent = 0;
  bool blank = false;      // nothing but spaces
  std::size_t number = 0;  // 0-based
  std::size_t next = 0;    // offset of the following line; past the end after the last
};

// Thrown when the document leaves the block subset; the full reader takes over.
struct Refused {};

[[noreturn]] void refuse() {
  throw Refused{};
}

[[noreturn]] void tooDeep(std::size_t line) {
  throw Unreadable("yaml: document nested too deeply at line " + std::to_string(line + 1) +
                   " (at most " + std::to_string(kMaxDepth) + " levels)");
}

std::size_t leadingSpaces(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == ' ') ++n;
  return n;
}

bool isDash(std::string_view content) {
  return content == "-" || content.starts_with("- ");
}

// Characters a plain scalar may not start with (a plain "-5" is handled before this).
bool isIndicator(char c) {
  return std::string_view("-?:,[]{}#&*!|>'\"%@`").find(c) != std::string_view::npos;
}

// A quoted scalar that ends on its line. `text` starts at the opening quote; returns the
// scalar's content and sets `end` just past the closing quote.
std::string unquote(std::string_view text, std::size_t& end);

// The same, without a copy when the content has no escapes (the common case: "", "16:30:00");
// `owned` receives the content otherwise.
std::string_view unquoteView(std::string_view text, std::size_t& end, std::string& owned) {
  const char quote = text[0];
  const std::size_t close = text.find(quote, 1);
  const bool escapes =
      quote == '"'
          ? text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)
                    .find('\\') != std::string_view::npos
          : close + 1 < text.size() && text[close + 1] == '\'';
  if (close != std::string_view::npos && !escapes) {
    end = close + 1;
    return text.substr(1, close - 1);
  }
  owned = unquote(text, end);
  return {};
}

std::string unquote(std::string_view text, std::size_t& end) {
  std::string out;
  const char quote = text[0];
  std::size_t i = 1;
  while (true) {
    if (i >= text.size()) refuse();  // continues on the next line
    const char c = text[i];
    if (quote == '\'') {
      if (c == '\'') {
        if (i + 1 < text.size() && text[i + 1] == '\'') {
          out += '\'';
          i += 2;
          continue;
        }
        end = i + 1;
        return out;
      }
      out += c;
      ++i;
      continue;
    }
    if (c == '"') {
      end = i + 1;
      return out;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) refuse();
    const char e = text[i + 1];
    i += 2;
    int hex_digits = 0;
    switch (e) {
      case '0':
        out += '\0';
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'v':
        out += '\v';
        break;
      case 'f':
        out += '\f';
        break;
      case 'r':
        out += '\r';
        break;
      case 'e':
        out += '\x1b';
        break;
      case ' ':
        out += ' ';
        break;
      case '"':
        out += '"';
        break;
      case '/':
        out += '/';
        break;
      case '\\':
        out += '\\';
        break;
      case 'N':
        appendUtf8(out, 0x85);
        break;
      case '_':
        appendUtf8(out, 0xa0);
        break;
      case 'L':
        appendUtf8(out, 0x2028);
        break;
      case 'P':
        appendUtf8(out, 0x2029);
        break;
      case 'x':
        hex_digits = 2;
        break;
      case 'u':
        hex_digits = 4;
        break;
      case 'U':
        hex_digits = 8;
        break;
      default:
        refuse();
    }
    if (hex_digits == 0) continue;
    if (i + hex_digits > text.size()) refuse();
    std::uint32_t code = 0;
    for (int k = 0; k < hex_digits; ++k, ++i) {
      const char h = text[i];
      const int v = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
      if (v < 0) refuse();
      code = code * 16 + static_cast<std::uint32_t>(v);
    }
    if ((code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) refuse();
    appendUtf8(out, code);
  }
}

// After a scalar or [] / {} on a line: only blanks and a comment may follow.
void expectLineEnd(std::string_view rest) {
  if (rest.empty()) return;
  if (rest[0] != ' ') refuse();
  rest.remove_prefix(leadingSpaces(rest));
  if (!rest.empty() && rest[0] != '#') refuse();
}

class BlockReader {
 public:
  BlockReader(std::string_view text, Tree& tree) : text_(text), tree_(tree) {
    if (text_.starts_with("\xef\xbb\xbf")) text_.remove_prefix(3);
    if (text_.size() >= kNone) refuse();  // positions are kept in 32 bits
    // A line break is "\n" or "\r\n"; a "\r" of its own is left to the full reader.
    for (auto r = text_.find('\r'); r != std::string_view::npos; r = text_.find('\r', r + 1)) {
      if (r + 1 >= text_.size() || text_[r + 1] != '\n') refuse();
    }
    std::size_t lines = 1;
    for (const char c : text_) lines += c == '\n';
    // A key and a value per line, and a node for each mapping and sequence: a plan file has
    // about 2.05 nodes per line. Growing the vector once would copy tens of megabytes.
    tree_.reserve(lines * 9 / 4 + 16);
  }

  void document() {
    const Line* line = significant();
    if (line == nullptr) return;  // the tree's root stays null
    if (line->indent != 0) refuse();
    tree_.setRoot(isDash(content(*line)) ? sequence(0, {}) : mapping(0, {}));
    if (significant() != nullptr) refuse();
  }

 private:
  struct Inline {
    std::string_view content;
    std::uint32_t column = 0;
    std::size_t line = kEnd;
  };

  struct Key {
    std::uint32_t node;
    std::string_view rest;  // what follows the ":" and its blanks
    std::uint32_t rest_column;
  };

  Line lineAt(std::size_t offset, std::size_t number) const {
    Line line;
    line.number = number;
    std::size_t end = text_.find('\n', offset);
    if (end == std::string_view::npos) end = text_.size();
    line.raw = text_.substr(offset, end - offset);
    if (line.raw.ends_with('\r')) line.raw.remove_suffix(1);
    line.indent = static_cast<std::uint32_t>(leadingSpaces(line.raw));
    line.blank = line.indent == line.raw.size();
    line.next = end + 1;
    return line;
  }

  bool atEnd() const { return offset_ > text_.size(); }

  // The line at the reading position (computed once per position).
  const Line& current() {
    if (cached_ != offset_) {
      line_ = lineAt(offset_, number_);
      cached_ = offset_;
    }
    return line_;
  }

  void advance() {
    const Line& line = current();
    number_ = line.number + 1;
    offset_ = line.next;
  }

  static std::string_view content(const Line& line) {
    return core::trimEnd(line.raw.substr(line.indent), " ");
  }

  // The next line that is not blank or a comment, or null at the end. Document markers and
  // directives are left to the full reader.
  const Line* significant() {
    for (; !atEnd(); advance()) {
      const Line& line = current();
      if (line.blank) continue;
      const std::string_view c = line.raw.substr(line.indent);
      if (c[0] == '#') continue;
      if (line.indent == 0 && (c.starts_with("---") || c.starts_with("...") || c[0] == '%')) {
        refuse();
      }
      return &line;
    }
    return nullptr;
  }

  std::uint32_t add(Node::Kind kind, std::size_t line, std::uint32_t column) {
    Node node;
    node.kind = kind;
    node.line = static_cast<std::uint32_t>(line);
    node.column = column;
    return tree_.add(node);
  }

  void link(std::uint32_t parent, std::uint32_t& last, std::uint32_t child) {
    if (last == kNone) {
      tree_.edit(parent).first = child;
    } else {
      tree_.edit(last).next = child;
    }
    last = child;
  }

  // One level of nesting while it lives; the readers recurse per level, so this bounds their
  // stack too.
  class Level {
   public:
    Level(BlockReader& reader, const Inline& first) : depth_(++reader.depth_) {
      if (depth_ > kMaxDepth) tooDeep(first.line != kEnd ? first.line : reader.current().number);
    }
    ~Level() { --depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    std::size_t& depth_;
  };

  std::uint32_t mapping(std::uint32_t indent, Inline first) {
    const Level level(*this, first);
    std::uint32_t map = kNone;
    std::uint32_t last = kNone;
    auto entryAt = [&](std::string_view c, std::uint32_t column, std::size_t line) {
      if (map == kNone) map = add(Node::Kind::kMapping, line, column);
      const auto key = tryKey(c, column, line);
      if (!key) refuse();
      link(map, last, key->node);
      const std::uint32_t value = valueOf(key->rest, key->rest_column, line, column, true);
      link(map, last, value);
    };
    if (first.line != kEnd) entryAt(first.content, first.column, first.line);
    for (;;) {
      const Line* line = significant();
      if (line == nullptr || line->indent < indent) break;
      if (line->indent > indent) refuse();
      const std::string_view c = content(*line);
      if (isDash(c)) refuse();
      const std::size_t number = line->number;
      advance();
      entryAt(c, indent, number);
    }
    return map;
  }

  std::uint32_t sequence(std::uint32_t indent, Inline first) {
    const Level level(*this, first);
    std::uint32_t seq = kNone;
    std::uint32_t last = kNone;
    auto itemAt = [&](std::string_view dashed, std::size_t line) {
      if (seq == kNone) seq = add(Node::Kind::kSequence, line, indent);
      std::string_view rest = dashed.substr(1);
      const auto spaces = leadingSpaces(rest);
      rest.remove_prefix(spaces);
      const auto column = static_cast<std::uint32_t>(indent + 1 + spaces);
      std::uint32_t item;
      if (rest.empty() || rest[0] == '#') {
        item = valueOf(rest, column, line, indent, false);
      } else if (isDash(rest)) {
        item = sequence(column, {rest, column, line});
      } else if (tryKey(rest, column, line, /*probe=*/true)) {
        item = mapping(column, {rest, column, line});
      } else {
        item = valueOf(rest, column, line, indent, false);
      }
      link(seq, last, item);
    };
    if (first.line != kEnd) itemAt(first.content, first.line);
    for (;;) {
      const Line* line = significant();
      if (line == nullptr || line->indent < indent) break;
      if (line->indent > indent) refuse();
      const std::string_view c = content(*line);
      if (!isDash(c)) break;
      const std::size_t number = line->number;
      advance();
      itemAt(c, number);
    }
    return seq;
  }

  // "key: rest" or "key:" — nullopt when the text is not a mapping entry. With `probe` no
  // node is added.
  std::optional<Key> tryKey(std::string_view c, std::uint32_t column, std::size_t line,
                            bool probe = false) {
    std::string_view key_text;
    std::string owned;
    std::size_t after = 0;  // index of the ":" in c
    const bool quoted = c[0] == '"' || c[0] == '\'';
    if (quoted) {
      std::size_t end = 0;
      key_text = unquoteView(c, end, owned);
      if (end >= c.size() || c[end] != ':') return std::nullopt;
      after = end;
    } else {
      if (isIndicator(c[0])) return std::nullopt;
      std::size_t colon = c.find(": ");
      if (colon == std::string_view::npos) {
        if (c.back() != ':') return std::nullopt;
        colon = c.size() - 1;
      }
      key_text = core::trimEnd(c.substr(0, colon), " ");
      // "a #b: c" is "a" and a comment; "~: x" has a null key.
      if (key_text.find(" #") != std::string_view::npos || key_text.empty() ||
          isNullWord(key_text)) {
        refuse();
      }
      after = colon;
    }
    if (after + 1 < c.size() && c[after + 1] != ' ') return std::nullopt;
    if (probe) return Key{kNone, {}, 0};

    const std::uint32_t node = add(Node::Kind::kScalar, line, column);
    tree_.edit(node).text = quoted;
    tree_.edit(node).setScalar(key_text.data() != nullptr ? key_text
                                                          : tree_.keep(std::move(owned)));
    std::string_view rest = c.substr(after + 1);
    const auto spaces = leadingSpaces(rest);
    rest.remove_prefix(spaces);
    return Key{node, rest, static_cast<std::uint32_t>(column + after + 1 + spaces)};
  }

  // The value that starts at `rest` (empty: on the following lines). `owner` is the column of
  // the key or dash it belongs to; nothing of this value may sit further right on the
  // following lines.
  std::uint32_t valueOf(std::string_view rest, std::uint32_t column, std::size_t line,
                        std::uint32_t owner, bool in_mapping) {
    if (rest.empty() || rest[0] == '#') {
      if (const Line* next = significant()) {
        if (next->indent > owner) {
          const std::uint32_t indent = next->indent;
          return isDash(content(*next)) ? sequence(indent, {}) : mapping(indent, {});
        }
        if (in_mapping && next->indent == owner && isDash(content(*next))) {
          return sequence(owner, {});
        }
      }
      return add(Node::Kind::kNull, line, column);
    }

    std::uint32_t node = kNone;
    switch (rest[0]) {
      case '[':
      case '{':
        if (!rest.starts_with(rest[0] == '[' ? "[]" : "{}")) refuse();
        expectLineEnd(rest.substr(2));
        node = add(rest[0] == '[' ? Node::Kind::kSequence : Node::Kind::kMapping, line, column);
        break;
      case '"':
      case '\'': {
        std::size_t end = 0;
        std::string owned;
        const std::string_view text = unquoteView(rest, end, owned);
        expectLineEnd(rest.substr(end));
        node = add(Node::Kind::kScalar, line, column);
        tree_.edit(node).text = true;
        tree_.edit(node).setScalar(text.data() != nullptr ? text : tree_.keep(std::move(owned)));
        break;
      }
      case '|':
        if (rest != "|" && rest != "|-") refuse();
        return literal(owner, rest == "|-", line, column);
      case '-':
        if (rest == "-" || rest.starts_with("- ") || rest.starts_with("---")) refuse();
        [[fallthrough]];
      default: {
        if (rest[0] != '-' && isIndicator(rest[0])) refuse();
        const auto comment = rest.find(" #");
        if (comment != std::string_view::npos) rest = core::trimEnd(rest.substr(0, comment), " ");
        if (rest.find(": ") != std::string_view::npos || rest.back() == ':') refuse();
        node = add(isNullWord(rest) ? Node::Kind::kNull : Node::Kind::kScalar, line, column);
        tree_.edit(node).setScalar(rest);
        break;
      }
    }
    // A plain scalar continued on the next line, or a mapping under a scalar.
    const Line* next = significant();
    if (next != nullptr && next->indent > owner) refuse();
    return node;
  }

  // "|" or "|-" after a key or dash at column `owner`; the block's lines follow.
  std::uint32_t literal(std::uint32_t owner, bool strip, std::size_t line, std::uint32_t column) {
    const std::uint32_t node = add(Node::Kind::kScalar, line, column);
    tree_.edit(node).text = true;
    if (atEnd()) return node;  // "|" ends the text: an empty block

    // The first line with content sets the block's indentation.
    Line first = lineAt(offset_, number_);
    std::size_t blank_width = 0;
    while (first.blank && first.next <= text_.size()) {
      blank_width = std::max(blank_width, first.raw.size());
      first = lineAt(first.next, first.number + 1);
    }
    if (first.blank || first.indent <= owner) {
      if (blank_width > owner) refuse();
      return node;  // an empty block
    }
    const std::uint32_t indent = first.indent;
    if (blank_width > indent) refuse();

    std::string text;
    std::size_t kept = 0;  // length of `text` up to its last non-empty line
    std::size_t offset = offset_;
    std::size_t number = number_;
    while (offset <= text_.size()) {
      const Line l = lineAt(offset, number);
      if (l.blank) {
        if (l.raw.size() > indent) refuse();  // a line of blanks would be content
        text += '\n';
      } else if (l.indent < indent) {
        break;
      } else {
        text += l.raw.substr(indent);
        kept = text.size();
        text += '\n';
      }
      offset = l.next;
      number = l.number + 1;
    }
    text.resize(strip ? kept : kept + 1);
    tree_.edit(node).setScalar(tree_.keep(std::move(text)));
    offset_ = offset;
    number_ = number;
    const Line* next = significant();
    if (next != nullptr && next->indent > owner) refuse();
    return node;
  }

  std::string_view text_;
  Tree& tree_;
  std::size_t offset_ = 0;  // start of the next line to read
  std::size_t number_ = 0;  // its number
  std::size_t cached_ = kEnd;
  Line line_;
  std::size_t depth_ = 0;  // collections open around the reading position
};

// ---------------------------------------------------------------------------------------------

bool isTextTag(const std::string& tag) {
  return tag == "!" || tag == "tag:yaml.org,2002:str";
}

// Builds the tree from yaml-cpp's parser events rather than from its nodes: yaml-cpp's nodes
// hold an alias as the very node it names, so a self-referencing alias is a cycle and a few
// hundred bytes of aliases expand to gigabytes before anyone can look at them. The parser
// recurses once per level; leaving at kMaxDepth bounds its stack as well.
class TreeBuilder : public YAML::EventHandler {
 public:
  explicit TreeBuilder(Tree& tree) : tree_(tree) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Node node = at(mark);
    node.kind = Node::Kind::kNull;
    name(anchor, place(node), 0);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // yaml-cpp refuses an alias before its anchor, so the anchor is known.
    const Anchor named = anchors_.at(anchor);
    if (named.open) {
      throw Unreadable("yaml: alias at line " + std::to_string(mark.line + 1) +
                       " is inside the node it names");
    }
    if (open_.size() + named.height > kMaxDepth) tooDeep(mark.line);
    Node node = tree_.at(named.index);
    node.next = kNone;
    node.alias = true;
    place(node);
    raise(named.height);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Node node = at(mark);
    node.kind = Node::Kind::kScalar;
    node.text = isTextTag(tag);
    node.setScalar(tree_.keep(repairYamlCppScalar(value)));
    name(anchor, place(node), 0);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    start(mark, anchor, Node::Kind::kSequence);
  }
  void OnSequenceEnd() override { end(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    start(mark, anchor, Node::Kind::kMapping);
  }
  void OnMapEnd() override { end(); }

 private:
  struct Anchor {
    std::uint32_t index = kNone;
    std::uint32_t height = 0;  // levels of collections in the node, 0 for a scalar
    bool open = false;         // a collection still being read
  };

  struct Open {
    std::uint32_t index;
    std::uint32_t last = kNone;  // its last child so far
    std::uint32_t height = 0;    // of its children so far
    YAML::anchor_t anchor;
  };

  static Node at(const YAML::Mark& mark) {
    Node node;
    if (!mark.is_null()) {
      node.line = static_cast<std::uint32_t>(mark.line);
      node.column = static_cast<std::uint32_t>(mark.column);
    }
    return node;
  }

  // Adds the node under the open collection, or as the root.
  std::uint32_t place(const Node& node) {
    const std::uint32_t index = tree_.add(node);
    if (open_.empty()) {
      tree_.setRoot(index);
      return index;
    }
    Open& parent = open_.back();
    if (parent.last == kNone) {
      tree_.edit(parent.index).first = index;
    } else {
      tree_.edit(parent.last).next = index;
    }
    parent.last = index;
    return index;
  }

  void raise(std::uint32_t child_height) {
    if (!open_.empty()) open_.back().height = std::max(open_.back().height, child_height);
  }

  void name(YAML::anchor_t anchor, std::uint32_t index, std::uint32_t height, bool open = false) {
    if (anchor == YAML::NullAnchor) return;
    if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
    anchors_[anchor] = {index, height, open};
  }

  void start(const YAML::Mark& mark, YAML::anchor_t anchor, Node::Kind kind) {
    if (open_.size() + 1 > kMaxDepth) tooDeep(mark.line);
    Node node = at(mark);
    node.kind = kind;
    const std::uint32_t index = place(node);
    name(anchor, index, 0, true);
    open_.push_back({index, kNone, 0, anchor});
  }

  void end() {
    const Open done = open_.back();
    open_.pop_back();
    const std::uint32_t height = done.height + 1;
    if (done.anchor != YAML::NullAnchor) anchors_[done.anchor] = {done.index, height, false};
    raise(height);
  }

  Tree& tree_;
  std::vector<Open> open_;
  std::vector<Anchor> anchors_;  // by yaml-cpp's anchor number (1, 2, … per document)
};

}  // namespace

std::optional<Tree> readBlockYaml(std::string_view text) {
  if (text.find('\t') != std::string_view::npos) return std::nullopt;
  Tree tree;
  try {
    BlockReader reader(text, tree);
    reader.document();
  } catch (const Refused&) {
    return std::nullopt;
  }
  return tree;
}

Tree readFullYaml(std::string_view text) {
  Tree tree;
  std::istringstream in{std::string(text)};
  YAML::Parser parser(in);
  TreeBuilder builder(tree);
  parser.HandleNextDocument(builder);  // like YAML::Load, the first document only
  return tree;
}

}  // namespace cuvelo::core::yaml
