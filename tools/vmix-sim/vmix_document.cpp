#include "tools/vmix-sim/vmix_document.h"

#include "tools/vmix-sim/text_util.h"

namespace cuvelo::vmixsim {
namespace {

// Keep white space and CR LF exactly as written; vMix 20 sends CRLF and padded text.
constexpr unsigned kParseOptions =
    (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol & ~pugi::parse_wconv_attribute;

void escape(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\r':
        out += attribute ? "&#xD;" : "\r";
        break;
      case '\n':
        out += attribute ? "&#xA;" : "\n";
        break;
      case '\t':
        out += attribute ? "&#x9;" : "\t";
        break;
      default:
        out += c;
    }
  }
}

void write(std::string& out, const pugi::xml_node& node, bool spaced) {
  switch (node.type()) {
    case pugi::node_element: {
      out += '<';
      out += node.name();
      for (const auto& attr : node.attributes()) {
        out += ' ';
        out += attr.name();
        out += "=\"";
        escape(out, attr.value(), true);
        out += '"';
      }
      if (!node.first_child()) {
        out += spaced ? " />" : "/>";
        return;
      }
      out += '>';
      for (const auto& child : node.children()) write(out, child, spaced);
      out += "</";
      out += node.name();
      out += '>';
      return;
    }
    case pugi::node_pcdata:
      escape(out, node.value(), false);
      return;
    case pugi::node_cdata:
      out += "<![CDATA[";
      out += node.value();
      out += "]]>";
      return;
    default:
      return;  // comments and instructions inside the root are not read by anyone
  }
}

// vMix writes some empty elements as a pair (<input2></input2> in <dynamic>) and others as
// <overlay number="1" />. Both parse to an element without children; an empty text child marks
// the pair so that it serialises as it came.
void markEmptyPairs(pugi::xml_node element, std::string_view bytes) {
  for (auto child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    if (child.first_child()) {
      markEmptyPairs(child, bytes);
      continue;
    }
    const auto offset = child.offset_debug();
    if (offset < 0) continue;
    // The start tag ends at the first '>' outside a quoted attribute value.
    char quote = 0;
    size_t i = static_cast<size_t>(offset);
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (i < bytes.size() && i > 0 && bytes[i - 1] != '/') child.append_child(pugi::node_pcdata);
  }
}

pugi::xml_node firstPcdata(const pugi::xml_node& element) {
  for (const auto& child : element.children()) {
    if (child.type() == pugi::node_pcdata) return child;
  }
  return {};
}

}  // namespace

VmixDocument::VmixDocument() {
  doc_.append_child("vmix");
}

std::expected<VmixDocument, std::string> VmixDocument::parse(std::string_view bytes) {
  VmixDocument out;
  out.doc_.reset();
  const auto result = out.doc_.load_buffer(bytes.data(), bytes.size(), kParseOptions);
  if (!result) {
    return std::unexpected("not XML: " + std::string(result.description()) + " at byte " +
                           std::to_string(result.offset));
  }
  const auto root = out.doc_.document_element();
  if (std::string_view(root.name()) != "vmix") {
    return std::unexpected("not a vMix state document: the root element is <" +
                           std::string(root.name()) + ">, not <vmix>");
  }
  // The root starts at the first '<' that opens an element: skip a declaration, comments and
  // a doctype before it.
  size_t start = 0;
  while ((start = bytes.find('<', start)) != std::string_view::npos) {
    if (bytes.substr(start, 4) == "<!--") {
      start = bytes.find("-->", start);
    } else if (bytes.substr(start, 2) == "<?") {
      start = bytes.find("?>", start);
    } else if (bytes.substr(start, 2) == "<!") {
      start = bytes.find('>', start);
    } else {
      break;
    }
    if (start == std::string_view::npos) break;
  }
  out.prolog_ = std::string(bytes.substr(0, start == std::string_view::npos ? 0 : start));
  const auto end = bytes.rfind('>');
  out.epilog_ = std::string(bytes.substr(end + 1));
  markEmptyPairs(root, bytes);
  out.spaced_empty_tags_ =
      bytes.find(" />") != std::string_view::npos || bytes.find("/>") == std::string_view::npos;
  return out;
}

std::string VmixDocument::serialize() const {
  std::string out = prolog_;
  write(out, root(), spaced_empty_tags_);
  out += epilog_;
  return out;
}

pugi::xml_node VmixDocument::ensureElement(const char* name) {
  auto node = element(name);
  return node ? node : root().append_child(name);
}

std::vector<pugi::xml_node> VmixDocument::inputs() const {
  std::vector<pugi::xml_node> out;
  for (const auto& input : element("inputs").children("input")) out.push_back(input);
  return out;
}

pugi::xml_node VmixDocument::inputByNumber(long number) const {
  if (number <= 0) return {};
  for (const auto& input : element("inputs").children("input")) {
    if (input.attribute("number").as_llong() == number) return input;
  }
  return {};
}

pugi::xml_node VmixDocument::findInput(std::string_view ref) const {
  const auto text = trim(ref);
  if (text.empty()) return {};
  if (const auto number = parseInteger(text)) {
    if (*number == 0) return inputByNumber(preview());
    if (*number == -1) return inputByNumber(active());
    return inputByNumber(*number);
  }
  for (const auto& input : element("inputs").children("input")) {
    if (equalsIgnoreCase(input.attribute("key").value(), text)) return input;
  }
  for (const auto& input : element("inputs").children("input")) {
    if (ref == input.attribute("title").value()) return input;
  }
  return {};
}

long VmixDocument::active() const {
  return parseInteger(ownText(element("active"))).value_or(0);
}
long VmixDocument::preview() const {
  return parseInteger(ownText(element("preview"))).value_or(0);
}
void VmixDocument::setActive(long number) {
  setOwnText(ensureElement("active"), std::to_string(number));
}
void VmixDocument::setPreview(long number) {
  setOwnText(ensureElement("preview"), std::to_string(number));
}

bool VmixDocument::flag(const char* name) const {
  return equalsIgnoreCase(trim(ownText(element(name))), "true");
}
void VmixDocument::setFlag(const char* name, bool on) {
  setOwnText(ensureElement(name), on ? "True" : "False");
}

std::vector<pugi::xml_node> VmixDocument::overlays() const {
  std::vector<pugi::xml_node> out;
  for (const auto& o : element("overlays").children("overlay")) out.push_back(o);
  return out;
}

pugi::xml_node VmixDocument::overlay(int channel) const {
  for (const auto& o : element("overlays").children("overlay")) {
    if (o.attribute("number").as_int() == channel) return o;
  }
  return {};
}

long VmixDocument::overlayInput(pugi::xml_node overlay) {
  return parseInteger(ownText(overlay)).value_or(0);
}

void VmixDocument::setOverlayInput(pugi::xml_node overlay, long number) {
  // An empty channel is an empty element, which vMix writes as <overlay number="1" />.
  while (auto text = firstPcdata(overlay)) overlay.remove_child(text);
  if (number > 0) overlay.append_child(pugi::node_pcdata).set_value(std::to_string(number).c_str());
}

pugi::xml_node VmixDocument::audioChannel(std::string_view name) const {
  for (const auto& channel : element("audio").children()) {
    if (name == channel.name()) return channel;
  }
  return {};
}

void VmixDocument::setOwnText(pugi::xml_node element, std::string_view text) {
  auto node = firstPcdata(element);
  if (!node) {
    element.prepend_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    return;
  }
  // Keep the padding: vMix 20 writes "\r\nTitle\r\n" before an input's fields.
  const std::string_view old = node.value();
  const auto first = old.find_first_not_of(" \t\r\n");
  std::string value;
  if (first == std::string_view::npos) {
    value = std::string(old) + std::string(text);
  } else {
    const auto last = old.find_last_not_of(" \t\r\n");
    value =
        std::string(old.substr(0, first)) + std::string(text) + std::string(old.substr(last + 1));
  }
  node.set_value(value.c_str());
}

std::string VmixDocument::ownText(pugi::xml_node element) {
  return std::string(trim(firstPcdata(element).value()));
}

bool VmixDocument::isTrue(const pugi::xml_attribute& attr) {
  return equalsIgnoreCase(trim(attr.value()), "true");
}

void VmixDocument::setFlagAttribute(pugi::xml_node node, const char* name, bool on) {
  auto attr = node.attribute(name);
  if (!attr) attr = node.append_attribute(name);
  attr.set_value(on ? "True" : "False");
}

}  // namespace cuvelo::vmixsim
