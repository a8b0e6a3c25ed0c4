/*
 * Fetches pictures and item lists from the thumbnail server over HTTP, and refreshes the pictures
 * in a plan. Each request reads the settings again, builds the server's base URL from them and
 * checks the status before the body is used. For a plan, planPictureKeys collects the keys,
 * fetchPlanPictures gets a picture for each, and mergePlanPictures writes them back. Collecting
 * and merging share one walk over the JSON, so both derive an item's key in the same way.
 */
#include "thumbs/retrieval.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "core/text.h"
#include "net/http_client.h"
#include "thumbs/image.h"

namespace cuvelo::thumbs {

// An empty host counts as local, which matches serverBase turning it into "localhost". Other hosts
// are compared as text with the interface addresses; names are not resolved, so this machine's own
// host name gives false.
bool isLocalHost(const std::string& host, const platform::NetworkInterfaces& interfaces) {
  const std::string h = core::toLowerAscii(core::trim(host));
  if (h.empty() || h == "localhost" || h == "127.0.0.1" || h == "::1") return true;
  for (const auto& address : interfaces.ipv4Addresses()) {
    if (address.address == h) return true;
  }
  return false;
}

std::string serverBase(const RetrievalSettings& settings, bool embedded_running,
                       const platform::NetworkInterfaces& interfaces) {
  std::string host(core::trim(settings.vmix_main_ip));
  if (host.empty()) host = "localhost";
  // While the embedded server runs, every spelling of this machine becomes the loopback address.
  // Without it the configured host stays, since a standalone server may answer there.
  if (embedded_running && isLocalHost(host, interfaces)) host = "127.0.0.1";
  const int port = settings.port == 0 ? 8098 : settings.port;
  return "http://" + host + ":" + std::to_string(port);
}

// Percent-encodes each byte outside letters, digits and "-_.~", so a key stays one path segment:
// "a b/c" becomes "a%20b%2Fc". The loop variable must be unsigned, because a negative char would
// be invalid for isalnum and as an index into kHex.
std::string pathSegment(const std::string& key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : key) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Retrieval::Retrieval(SettingsSource settings, std::function<bool()> embedded_running,
                     const platform::NetworkInterfaces& interfaces)
    : settings_(std::move(settings)),
      embedded_running_(std::move(embedded_running)),
      interfaces_(interfaces) {}

// A settings error comes before the check of the switch. With check_enabled false, disabled_text
// is not used. An empty embedded_running_ counts as not running.
Result<std::string> Retrieval::base(bool check_enabled, const char* disabled_text) const {
  auto settings = settings_();
  if (!settings) return std::unexpected(settings.error());
  if (check_enabled && !settings->enabled) return fail(disabled_text);
  return serverBase(*settings, embedded_running_ && embedded_running_(), interfaces_);
}

Result<bool> Retrieval::enabled() const {
  auto settings = settings_();
  if (!settings) return std::unexpected(settings.error());
  return settings->enabled;
}

Result<std::string> Retrieval::fetchSnapshot(const std::string& key, int max_width) const {
  auto url = base(true, "thumbnail server is not enabled");
  if (!url) return url;
  net::HttpRequest request;
  request.url = *url + "/key/" + pathSegment(key) + ".jpg";
  request.timeout = kSnapshotTimeout;
  request.max_body = kMaxSnapshotBodyBytes;
  auto answer = net::httpRequest(request);
  if (!answer) return std::unexpected(Error::wrap("failed to fetch snapshot", answer.error()));
  if (answer->status != 200) {
    return fail("thumbnail server returned status " + std::to_string(answer->status));
  }
  // A body of exactly the limit is refused too; only shorter ones go on to scaling.
  if (answer->body.size() >= kMaxSnapshotBodyBytes) {
    return fail("failed to read response: more than " + std::to_string(kMaxSnapshotBodyBytes) +
                " bytes");
  }
  // A max_width of 0 or less leaves the picture at its own size.
  return thumbnailDataUrl(answer->body, max_width);
}

// Asks for the root page even when the switch is off, so a server can be tried before it is
// enabled. Only the status counts; the body is ignored.
Result<> Retrieval::testServer() const {
  auto url = base(false, "");
  if (!url) return std::unexpected(url.error());
  net::HttpRequest request;
  request.url = *url + "/";
  request.timeout = kSnapshotTimeout;
  request.max_body = 64 * 1024;
  auto answer = net::httpRequest(request);
  if (!answer) return std::unexpected(Error::wrap("connection failed", answer.error()));
  if (answer->status != 200) return fail("proxy returned status " + std::to_string(answer->status));
  return {};
}

Result<std::string> Retrieval::listItems(const std::string& key) const {
  auto url = base(true, "thumbnail server is not enabled");
  if (!url) return url;
  net::HttpRequest request;
  request.url = *url + "/key/" + pathSegment(key) + "/items.json";
  request.timeout = kListTimeout;
  request.max_body = kMaxListBytes;
  auto answer = net::httpRequest(request);
  if (!answer) return std::unexpected(answer.error());
  if (answer->status != 200) {
    return fail("thumbnail server returned status " + std::to_string(answer->status));
  }
  // An answer with status 200 can still be something other than a list, so the body must parse as
  // JSON. accept only checks the syntax and does not throw; the text is passed on unchanged.
  if (!nlohmann::json::accept(answer->body)) {
    return fail("thumbnail server does not support list items (update to 1.1.0)");
  }
  return answer->body;
}

Result<std::string> Retrieval::listItemPicture(const std::string& key, int index) const {
  auto url = base(true, "thumbnail server is not enabled");
  if (!url) return url;
  net::HttpRequest request;
  request.url = *url + "/key/" + pathSegment(key) + "/item/" + std::to_string(index) + ".jpg";
  request.timeout = kItemPictureTimeout;
  request.max_body = kMaxItemPictureBytes;
  auto answer = net::httpRequest(request);
  if (!answer) return std::unexpected(answer.error());
  if (answer->status != 200) {
    return fail("thumbnail server returned status " + std::to_string(answer->status));
  }
  // Unlike fetchSnapshot, this neither decodes nor scales: the bytes are wrapped as they came.
  return jpegDataUrl(answer->body);
}

// Returns null when the server is disabled or the settings cannot be read, so callers must test
// the result before calling it. The switch is checked again at each fetch. The returned function
// refers to `retrieval`, which must outlive it.
PictureFetch mockPictureFetch(const Retrieval& retrieval) {
  const auto enabled = retrieval.enabled();
  if (!enabled || !*enabled) return nullptr;
  return [&retrieval](const std::string& key, int max_width) {
    return retrieval.fetchSnapshot(key, max_width);
  };
}

namespace {

// A missing member and one that is not a string both read as empty, which lets the key lookups
// fall through to their next source.
std::string textAt(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Calls visit(item, key) for each command and button that has a picture key, and skips parts of
// the plan with an unexpected shape. J is const when keys are collected and mutable when pictures
// are merged.
template <class J, class F>
void eachPictureHolder(J& plan, F&& visit) {
  auto cues = plan.find("cues");
  if (cues == plan.end() || !cues->is_array()) return;
  for (auto& cue : *cues) {
    if (!cue.is_object()) continue;
    for (const char* list : {"vmixCommands", "transportButtons"}) {
      auto items = cue.find(list);
      if (items == cue.end() || !items->is_array()) continue;
      const bool command = std::string_view(list) == "vmixCommands";
      for (auto& item : *items) {
        if (!item.is_object()) continue;
        const std::string key = command ? commandPictureKey(item) : buttonPictureKey(item);
        if (!key.empty()) visit(item, key);
      }
    }
  }
}

}  // namespace

// Without a vmixInputData object there is no key, even if the command has an inputKey. Otherwise
// the first hit wins: the data's key, the command's inputKey, then the data's number.
std::string commandPictureKey(const nlohmann::json& command) {
  const auto data = command.find("vmixInputData");
  if (data == command.end() || !data->is_object()) return {};
  if (std::string key = textAt(*data, "key"); !key.empty()) return key;
  if (std::string key = textAt(command, "inputKey"); !key.empty()) return key;
  const auto number = data->find("number");
  if (number != data->end() && number->is_number()) {
    // Going through double accepts a number stored as 3.0 as well, giving "3".
    return std::to_string(static_cast<long long>(number->get<double>()));
  }
  return {};
}

std::string buttonPictureKey(const nlohmann::json& button) {
  if (std::string key = textAt(button, "inputKey"); !key.empty()) return key;
  const auto number = button.find("inputNumber");
  // Stricter than for commands: only an integer above zero counts, so 0 and 3.0 both give no key.
  if (number != button.end() && number->is_number_integer() && number->get<long long>() > 0) {
    return std::to_string(number->get<long long>());
  }
  return {};
}

std::vector<std::string> planPictureKeys(const nlohmann::json& plan) {
  std::vector<std::string> keys;
  eachPictureHolder(plan, [&keys](const nlohmann::json&, const std::string& key) {
    // Each key is kept once, in order of first appearance, so an input used by many cues is
    // fetched once.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  });
  return keys;
}

// Keys are worked out again from the plan given here, which may have been edited since the fetch.
// An item whose input changed meanwhile does not get the old input's picture, and items without a
// fetched picture keep the thumbnail they have.
void mergePlanPictures(nlohmann::json& plan, const std::map<std::string, std::string>& pictures) {
  eachPictureHolder(plan, [&pictures](nlohmann::json& item, const std::string& key) {
    if (const auto it = pictures.find(key); it != pictures.end()) item["thumbnail"] = it->second;
  });
}

std::map<std::string, std::string> fetchPlanPictures(const Retrieval& retrieval,
                                                     const std::vector<std::string>& keys,
                                                     std::chrono::milliseconds pause) {
  std::map<std::string, std::string> pictures;
  for (const auto& key : keys) {
    // A failed fetch leaves its key out of the map and the rest go on, so one missing picture does
    // not end the refresh.
    if (auto url = retrieval.fetchSnapshot(key, kUiThumbnailWidth)) pictures[key] = *url;
    // The pause follows every key, failed ones and the last included: three keys at 100 ms add 300
    // ms, during which the calling thread is blocked.
    std::this_thread::sleep_for(pause);
  }
  return pictures;
}

}  // namespace cuvelo::thumbs
