#pragma once

// Registration of the vMix subsystem's operations with the bridge. Each takes only what its
// operations use; App calls them once it has built the services they act on, and everything
// handed in outlives the bridge's calls.

#include <functional>

#include "bridge/bridge.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "vmix/mock_files.h"

namespace cuvelo::vmix {

class ActsFeed;
class CommandSink;
class LogSink;
class SettingsReader;

// SendVmixCommand, SwitchToCamera: through `sink`, the one vMix sender.
void registerCommandOperations(bridge::Bridge& bridge, CommandSink& sink);

// StartVmixActs, StopVmixActs, RefreshVmixActs.
void registerActsOperations(bridge::Bridge& bridge, ActsFeed& acts);

// What the state operations use.
struct StateDeps {
  SettingsReader& settings;
  LogSink& log;
  platform::Dialogs& dialogs;  // SelectMockFile
  platform::Folders& folders;  // the mock folder
  platform::Clock& clock;      // mock file names and their times
  // The thumbnail retrieval for a mock file saved with thumbnails, asked once per save; nullptr
  // (or an empty source) saves it without them (grey tiles offline).
  std::function<ThumbnailFetch()> thumbnails;
};

// GetVmixInputs, TestVmixConnection, GetVmixStatus, GetPreviewImage, the mock files and mock mode.
void registerStateOperations(bridge::Bridge& bridge, StateDeps deps);

// SendHTTPRequest and the LED wall's operations.
void registerWebOperations(bridge::Bridge& bridge, SettingsReader& settings, LogSink& log);

}  // namespace cuvelo::vmix
