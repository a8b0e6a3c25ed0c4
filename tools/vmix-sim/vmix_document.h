// The vMix state document, kept as XML: the simulator changes the very document it serves, so
// a captured document keeps every element we do not model (titles, layers, dynamic values).
#pragma once

#include <pugixml.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace cuvelo::vmixsim {

class VmixDocument {
 public:
  // An empty <vmix/> to build on.
  VmixDocument();
  VmixDocument(VmixDocument&&) noexcept = default;
  VmixDocument& operator=(VmixDocument&&) noexcept = default;

  // Reads a document as vMix wrote it. The bytes around the root element (vMix 20 starts with
  // CRLF, vMix 28 with an XML declaration) and the form of empty elements are remembered, so an
  // unchanged document serialises byte for byte as it came.
  static std::expected<VmixDocument, std::string> parse(std::string_view bytes);

  std::string serialize() const;

  pugi::xml_node root() const { return doc_.document_element(); }
  // First child element of the root with that name; a null node when there is none.
  pugi::xml_node element(const char* name) const { return root().child(name); }
  // The same, appended to the root when missing (a partial document may lack <active>).
  pugi::xml_node ensureElement(const char* name);

  std::vector<pugi::xml_node> inputs() const;
  pugi::xml_node inputByNumber(long number) const;
  // `Input=` as vMix reads it: a number (0 is the preview input, -1 the program input), the
  // input's key (GUID, any case) or its full title (exact case).
  pugi::xml_node findInput(std::string_view ref) const;

  // Text of <active> and <preview> as a number, 0 when missing or not a number.
  long active() const;
  long preview() const;
  void setActive(long number);
  void setPreview(long number);

  // A "True"/"False" element such as <recording>.
  bool flag(const char* name) const;
  void setFlag(const char* name, bool on);

  std::vector<pugi::xml_node> overlays() const;
  pugi::xml_node overlay(int channel) const;
  // `<overlay number="n">` holds the input number as text; empty when the channel is off.
  static long overlayInput(pugi::xml_node overlay);
  static void setOverlayInput(pugi::xml_node overlay, long number);

  // <audio> children: "master", "busA" … "busG"; a null node when vMix did not list it.
  pugi::xml_node audioChannel(std::string_view name) const;

  // The input's own text (its title in vMix's documents), keeping the white space around it.
  static void setOwnText(pugi::xml_node element, std::string_view text);
  static std::string ownText(pugi::xml_node element);

  static bool isTrue(const pugi::xml_attribute& attr);
  static void setFlagAttribute(pugi::xml_node node, const char* name, bool on);

 private:
  pugi::xml_document doc_;
  std::string prolog_;
  std::string epilog_;
  bool spaced_empty_tags_ = true;  // vMix 27 writes <overlay number="1" />, vMix 11 "…"/>
};

}  // namespace cuvelo::vmixsim
