#pragma once

// A YAML document as a light tree of nodes, built by one of two readers:
//
//  * readBlockYaml: a strict reader of the block form our writer produces (and the usual hand
//    edits of it: comments, blank lines, single quotes, CRLF line ends, sequences at their
//    key's indentation). It refuses anything else — anchors, tags, flow collections other
//    than [] and {}, folded or multi-line scalars, tabs, document markers — by returning
//    nullopt, without judging whether it is valid YAML.
//  * readFullYaml: yaml-cpp, for every other document and for the messages about malformed
//    ones. It is correct but slow: about 1.7 s for a plan of 2,000 cues with five commands
//    each, where the block reader takes a few tens of milliseconds.
//
// Both give the same tree for the same document (a test holds them to that), so the plan
// reader above them does not care which one ran.
//
// A document comes from a file anyone may hand over, so both readers bound it: at most
// kMaxDepth collections inside each other (a plan needs six: plan, cues, cue, commands,
// command, input data; the rest is room for free-form input data), counted through aliases
// too, and no alias inside the node it names. An alias is not copied: its node shares the
// children of the node it names, so the tree stays as small as the text and an alias under a
// key nobody reads costs nothing. Whoever walks the tree expands aliases as it goes and bounds
// that with weight() (see plan_yaml.cpp).

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cuvelo::core::yaml {

inline constexpr std::uint32_t kNone = UINT32_MAX;

inline constexpr std::size_t kMaxDepth = 64;

// A document either reader refuses as a whole, whichever reader would take it: nested deeper
// than kMaxDepth, or an alias inside the node it names (which would expand without end).
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// 32 bytes: a plan of 2,000 cues has about half a million nodes, and on this kind of machine
// touching fresh memory costs as much as the parsing.
struct Node {
  enum class Kind : std::uint8_t { kNull, kScalar, kSequence, kMapping };

  std::string_view scalar() const { return {data, size}; }
  void setScalar(std::string_view value) {
    data = value.data();
    size = static_cast<std::uint32_t>(value.size());
  }

  const char* data = nullptr;  // the scalar's text
  std::uint32_t size = 0;
  std::uint32_t line = kNone;  // 0-based position of the node, kNone when unknown
  std::uint32_t column = kNone;
  std::uint32_t first = kNone;  // first child: sequence items, or a mapping's key, value, key, …
  std::uint32_t next = kNone;   // next sibling
  Kind kind = Kind::kNull;
  // A quoted (or !!str-tagged, or block) scalar: text, whatever it looks like. A plain one is
  // typed by its form.
  bool text = false;
  // An alias: a copy of the node it names, sharing that node's children (`first`).
  bool alias = false;
};

class Tree {
 public:
  const Node& root() const { return nodes_[root_]; }
  const Node& at(std::uint32_t index) const { return nodes_[index]; }
  std::size_t size() const { return nodes_.size(); }

  // Building.
  std::uint32_t add(Node node) {
    nodes_.push_back(node);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }
  Node& edit(std::uint32_t index) { return nodes_[index]; }
  std::string_view keep(std::string text) { return owned_.emplace_back(std::move(text)); }
  void setRoot(std::uint32_t index) { root_ = index; }
  void reserve(std::size_t nodes) { nodes_.reserve(nodes); }

  // What the document holds without expanding its aliases: kNodeWeight per node plus the
  // bytes of its scalars (an alias's once, where it is named). A walk that reads each node once
  // takes in exactly this much; more means aliases expanding.
  static constexpr std::uint64_t kNodeWeight = 64;
  std::uint64_t weight() const {
    std::uint64_t total = 0;
    for (const Node& node : nodes_) total += kNodeWeight + (node.alias ? 0 : node.size);
    return total;
  }

 private:
  std::vector<Node> nodes_{Node{}};  // index 0: an empty document's null root
  std::deque<std::string> owned_;    // unescaped scalars; a deque never moves its strings
  std::uint32_t root_ = 0;
};

// The tree refers to `text` for plain scalars: keep the text alive while the tree is used.
// Throws Unreadable.
std::optional<Tree> readBlockYaml(std::string_view text);

// Throws YAML::Exception (with yaml-cpp's message) for a malformed document, Unreadable.
Tree readFullYaml(std::string_view text);

}  // namespace cuvelo::core::yaml
