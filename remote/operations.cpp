#include "remote/operations.h"

namespace cuvelo::remote {
namespace {

Result<nlohmann::json> answer(const WebController::Started& started) {
  if (started.error) return std::unexpected(*started.error);
  return nlohmann::json(encodeStatus(started.status));
}

}  // namespace

void registerOperations(bridge::Bridge& bridge, WebController& controller) {
  // StartWebController() -> WebCtrlStatus; a taken port is the error
  // "port %d belegt oder nicht verfügbar: %v".
  bridge.add("StartWebController", [&controller] { return answer(controller.start()); });
  // StopWebController() -> WebCtrlStatus (all zero before any use).
  bridge.add("StopWebController",
             [&controller] { return nlohmann::json(encodeStatus(controller.stop())); });
  // GetWebControllerStatus() -> WebCtrlStatus.
  bridge.add("GetWebControllerStatus",
             [&controller] { return nlohmann::json(encodeStatus(controller.status())); });
  // SetWebControllerSurface(surfaceJson) -> WebCtrlStatus; "ungültiges Surface-JSON" for text
  // that is not JSON. Tablets see the new version at their next poll.
  bridge.add("SetWebControllerSurface", [&controller](const std::string& surface) {
    return answer(controller.setSurface(surface));
  });
  // GetWebControllerQR(text) -> "data:image/png;base64,…" of a 256 × 256 QR code.
  bridge.add("GetWebControllerQR", [](const std::string& text) { return qrDataUrl(text); });
}

}  // namespace cuvelo::remote
