#pragma once

// Registration of the plan subsystem's operations with the bridge, from only what they use.

#include <functional>
#include <string>

#include "bridge/bridge.h"
#include "platform/dialogs.h"

namespace cuvelo::plan {

// Where the operations write their log lines (category, message).
using OperationLog = std::function<void(const std::string& category, const std::string& message)>;

// RecalculateTimeline, UploadLogoSVG, ClearCustomLogo, GetDefaultAppLogo, ProcessLogoForExport.
// `dialogs` outlives the bridge's calls.
void registerOperations(bridge::Bridge& bridge, platform::Dialogs& dialogs, OperationLog log);

}  // namespace cuvelo::plan
