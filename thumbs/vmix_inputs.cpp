/*
 * Fetches vMix's state document over HTTP and turns its XML into a list of inputs in document
 * order. Transport errors, a status other than 200 and unusable XML all come back as errors, so an
 * empty list means that the document named no inputs.
 */
#include "thumbs/vmix_inputs.h"

#include <pugixml.hpp>

#include "core/text.h"
#include "net/http_client.h"

namespace cuvelo::thumbs {

Result<std::vector<ServerInput>> parseServerInputs(std::string_view document) {
  pugi::xml_document doc;
  const auto parsed = doc.load_buffer(document.data(), document.size());
  if (!parsed) return fail(std::string("XML Parse Error: ") + parsed.description());
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "vmix") return fail("not a vMix state document");
  std::vector<ServerInput> inputs;
  // pugixml answers a missing "inputs" or "list" with a null node, whose loop runs zero times.
  for (const pugi::xml_node node : root.child("inputs").children("input")) {
    ServerInput input;
    // A missing or non-numeric attribute gives 0; the text attributes below become empty strings.
    input.number = node.attribute("number").as_int();
    input.key = node.attribute("key").as_string();
    input.title = node.attribute("title").as_string();
    input.type = node.attribute("type").as_string();
    for (const pugi::xml_node item : node.child("list").children("item")) {
      input.items.push_back({std::string(core::trim(item.child_value())),
                             core::toLowerAscii(item.attribute("selected").as_string()) == "true"});
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

Result<std::vector<ServerInput>> readServerInputs(const std::string& vmix_base) {
  net::HttpRequest request;
  request.url = vmix_base + "/api/";
  request.timeout = kInputListTimeout;
  // The state document of a big production is a few hundred KiB.
  request.max_body = 32u << 20;
  auto answer = net::httpRequest(request);
  if (!answer) return std::unexpected(answer.error());
  // Checked before parsing, so an error page is reported by its status and not as broken XML.
  if (answer->status != 200) {
    return fail("vMix answered status " + std::to_string(answer->status));
  }
  return parseServerInputs(answer->body);
}

}  // namespace cuvelo::thumbs
