#include "thumbs/operations.h"

#include "core/local_time.h"
#include "core/text.h"

namespace cuvelo::thumbs {

std::optional<ThumbServerOptions> embeddedServerOptions(
    const EmbeddedSettings& settings, const platform::NetworkInterfaces& interfaces,
    const std::filesystem::path& folder) {
  if (!settings.main_enabled || settings.main_mock || !isLocalHost(settings.main_ip, interfaces)) {
    return std::nullopt;
  }
  ThumbServerOptions options;
  options.vmix_host = std::string(core::trim(settings.main_ip));
  options.vmix_port = settings.main_port == 0 ? kDefaultVmixPort : settings.main_port;
  options.listen_port = settings.proxy_port == 0 ? kDefaultServerPort : settings.proxy_port;
  options.folder = folder;
  return options;
}

void followEmbeddedSettings(ThumbServer& server, const EmbeddedSettings& settings,
                            const platform::NetworkInterfaces& interfaces,
                            const std::filesystem::path& folder) {
  if (const auto options = embeddedServerOptions(settings, interfaces, folder)) {
    // A taken port (a standalone server on this machine already answers there) leaves it
    // stopped; the clients reach that one instead.
    (void)server.start(*options);
  } else {
    server.stop();
  }
}

std::string localIPv4(const platform::NetworkInterfaces& interfaces) {
  const auto addresses = interfaces.ipv4Addresses();
  return addresses.empty() ? std::string("localhost") : addresses.front().address;
}

void registerOperations(const OperationDeps& deps) {
  auto& b = deps.bridge;
  const Retrieval& retrieval = deps.retrieval;
  ThumbServer& server = deps.server;
  const platform::NetworkInterfaces& interfaces = deps.interfaces;

  // EmbeddedThumbServerActive() -> whether the embedded server runs.
  b.add("EmbeddedThumbServerActive", [&server] { return server.running(); });
  // EmbeddedThumbStatus() -> {"active", "ffmpeg": found on the search path}.
  b.add("EmbeddedThumbStatus", [&server] {
    return nlohmann::json{{"active", server.running()},
                          {"ffmpeg", findTool("ffmpeg", {}).has_value()}};
  });
  // GetLocalIPv4() -> this machine's address for the local network, else "localhost".
  b.add("GetLocalIPv4", [&interfaces] { return localIPv4(interfaces); });

  // FetchSnapshotFromProxy(key) -> data URL, 320 wide at most.
  b.addWaiting("FetchSnapshotFromProxy", [&retrieval](const std::string& key) {
    return retrieval.fetchSnapshot(key, kUiThumbnailWidth);
  });
  // FetchSnapshotFromProxyWithSize(key, maxWidth) -> data URL.
  b.addWaiting("FetchSnapshotFromProxyWithSize", [&retrieval](const std::string& key, int width) {
    return retrieval.fetchSnapshot(key, width);
  });
  // TestSnapshotProxy() -> nothing; whether the server answers, whatever the switch says.
  b.addWaiting("TestSnapshotProxy", [&retrieval] { return retrieval.testServer(); });
  // CaptureThumbnailForInput(number, key) -> {thumbnail, inputNumber, inputKey, timestamp}.
  b.addWaiting(
      "CaptureThumbnailForInput",
      [&retrieval](int number, const std::string& key) -> Result<nlohmann::json> {
        auto picture =
            retrieval.fetchSnapshot(key.empty() ? std::to_string(number) : key, kUiThumbnailWidth);
        if (!picture) return std::unexpected(picture.error());
        return nlohmann::json{{"thumbnail", *picture},
                              {"inputNumber", number},
                              {"inputKey", key},
                              {"timestamp", core::localRfc3339(std::chrono::system_clock::now())}};
      });
  // ListItemsFromThumbServer(key) -> the server's items.json text.
  b.addWaiting("ListItemsFromThumbServer",
               [&retrieval](const std::string& key) { return retrieval.listItems(key); });
  // FetchListItemThumb(key, index) -> data URL of the item's picture.
  b.addWaiting("FetchListItemThumb", [&retrieval](const std::string& key, int index) {
    return retrieval.listItemPicture(key, index);
  });

  // RefreshAllThumbnailsInPlan(plan) -> the plan with new pictures. The fetches take 100 ms and
  // more each, so the operator keeps editing meanwhile: the pictures go into the plan as the
  // backend holds it when they are in (every edit reaches it), not into the plan the call
  // started with, so no edit made during the refresh is lost.
  b.addWaiting("RefreshAllThumbnailsInPlan",
               [&retrieval, plan = deps.plan,
                pause = deps.refresh_pause](const nlohmann::json& given) -> Result<nlohmann::json> {
                 auto enabled = retrieval.enabled();
                 if (!enabled) return std::unexpected(enabled.error());
                 if (!*enabled) return fail("thumbnail server not enabled");
                 const auto pictures = fetchPlanPictures(retrieval, planPictureKeys(given), pause);
                 std::optional<nlohmann::json> current =
                     plan.current ? plan.current() : std::nullopt;
                 nlohmann::json merged = current ? std::move(*current) : given;
                 mergePlanPictures(merged, pictures);
                 return plan.normalize ? plan.normalize(merged) : Result<nlohmann::json>(merged);
               });
}

}  // namespace cuvelo::thumbs
