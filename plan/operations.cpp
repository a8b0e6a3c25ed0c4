// The plan subsystem's own operations: the timeline arithmetic and the logo. The operations on
// the open plan and its files stay with the documents in app/.

#include "plan/operations.h"

#include <filesystem>
#include <string>

#include "plan/logo.h"
#include "plan/plan_json.h"
#include "plan/timeline.h"
#include "platform/error.h"
#include "platform/file_util.h"

namespace cuvelo::plan {

void registerOperations(bridge::Bridge& bridge, platform::Dialogs& dialogs, OperationLog log) {
  // RecalculateTimeline(plan) -> Plan with positions and times recomputed; never fails.
  bridge.add("RecalculateTimeline",
             [](Plan plan) { return plan::recalculateTimeline(std::move(plan)); });

  // UploadLogoSVG() -> the SVG text of a chosen file, "" when cancelled. Errors:
  // "failed to read SVG file: %w", "invalid SVG file".
  bridge.addWaiting("UploadLogoSVG", [&dialogs, log]() -> Result<std::string> {
    auto chosen = dialogs.openFile({"Select SVG Logo", "", "", {{"SVG Files", "*.svg"}}});
    if (!chosen || chosen->empty()) return chosen;
    auto text = platform::readWholeFile(*chosen);
    if (!text) return std::unexpected(Error::wrap("failed to read SVG file", text.error()));
    const std::string name = std::filesystem::path(*chosen).filename().string();
    log("LOGO_UPLOAD", "Read SVG file: " + name + " (" + std::to_string(text->size()) + " bytes)");
    if (!plan::containsSvgTag(*text)) return fail("invalid SVG file");
    log("LOGO_UPLOAD", "Custom logo uploaded successfully: " + name);
    return text;
  });
  // ClearCustomLogo(): the logo lives in the plan; the UI removes it there.
  bridge.add("ClearCustomLogo", [log]() { log("LOGO_CLEAR", "Custom logo cleared"); });
  // GetDefaultAppLogo() -> the built-in logo's inner SVG content (view box 0 0 2638 1100).
  bridge.add("GetDefaultAppLogo", []() { return plan::defaultAppLogo(); });
  // ProcessLogoForExport(svg) -> {"viewBox", "content"} for inline embedding.
  bridge.add("ProcessLogoForExport",
             [log](const std::string& svg) { return plan::processLogoForExport(svg, log); });
}

}  // namespace cuvelo::plan
