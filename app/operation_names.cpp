/*
 * Supplies the catalogue of bridge operation names as plain strings, grouped by area. It holds no
 * handlers or signatures: those are attached where the register functions call bridge.add with the
 * same text. The compiler cannot compare the two spellings, so renaming an operation means
 * changing both places.
 */
#include "app/app.h"

namespace cuvelo::app {

// Hands out a read-only reference to one shared list, which stays valid until static objects are
// destroyed at program exit.
const std::vector<std::string>& operationNames() {
  // Built on the first call, and C++ makes that first construction safe when threads arrive
  // together. Keep the comma between names: adjacent literals merge silently, so "AddCue"
  // "UpdateCue" would become the single entry "AddCueUpdateCue". The vector does not reject
  // duplicates either.
  static const std::vector<std::string> kNames = {
      // plan documents
      "CreateNewPlan", "LoadPlanFromPath", "LoadPlanForAppend", "QuickSave", "SavePlanToPath",
      "ClosePlan", "ShowOpenDialog", "ShowSaveDialog", "ShowAppendDialog", "GetRecentFiles",
      "ListPlans", "MarkPlanAsModified", "DuplicatePlan", "LoadPlan", "SavePlan", "OpenFileFromOS",
      "GetCurrentFilePath", "SetCurrentFilePath", "HasUnsavedChanges",
      // cues and timeline
      "AddCue", "UpdateCue", "DeleteCue", "ReorderCues", "RecalculateTimeline",
      // logo
      "UploadLogoSVG", "ClearCustomLogo", "GetDefaultAppLogo", "ProcessLogoForExport",
      // shell, configuration, logging, updates
      "SetStayAwakeActive", "GetStayAwakeActive", "LoadConfig", "SaveConfig", "LogMessage",
      "LogEvent", "GetCommandLog", "ClearCommandLog", "GetLogPaths", "GetRecentLogEntries",
      "UpdateLoggingSettings", "TestLogging", "CheckForUpdates", "GetCurrentVersion",
      "InstallUpdate",
      // vMix link
      "SendVmixCommand", "SwitchToCamera", "ExecuteCue", "GetVmixInputs", "TestVmixConnection",
      "GetVmixStatus", "GetPreviewImage", "GetVmixMode", "SetMockMode", "SelectMockFile",
      "SaveVmixStateAsMockEnhanced", "SaveVmixStateAsMock", "LoadMockFileEnhanced", "GetMockInputs",
      "StartVmixActs", "StopVmixActs", "RefreshVmixActs", "SendHTTPRequest", "SendLetVizCommand",
      "TestLetVizConnection", "GetLetVizCommands",
      // thumbnails
      "EmbeddedThumbServerActive", "EmbeddedThumbStatus", "GetLocalIPv4",
      "ListItemsFromThumbServer", "FetchListItemThumb", "FetchSnapshotFromProxy",
      "FetchSnapshotFromProxyWithSize", "CaptureThumbnailForInput", "RefreshAllThumbnailsInPlan",
      "TestSnapshotProxy",
      // remote control
      "StartWebController", "StopWebController", "GetWebControllerStatus", "GetWebControllerQR",
      "SetWebControllerSurface", "MixerMeters",
      // devices
      "MidiStatus", "MidiSaveMaps", "MidiLearn", "MidiCancelLearn", "MidiSetSpeed", "MidiSetPTZCam",
      "MidiSetMonitor", "MidiExport", "MidiImport", "ControllerInput", "GetPTZList", "PTZSend",
      "SavePTZCameras", "SavePTZFavs", "SavePTZVmixMarks", "GetPTZCameras",
      // exports
      "ShowCSVExportDialog", "SaveCSVToPath", "ExportPlanCSV", "ShowExportDialog", "ExportPlanPDF",
      "ShowPDFExportDialog", "ShowHTMLExportDialog", "SaveHTMLToPath", "ExportPlanHTML",
      "ShowCompanionExportDialog", "SaveCompanionConfigToPath"};
  // Returning a reference is sound only because the vector is static; a plain local would dangle
  // here.
  return kNames;
}

}  // namespace cuvelo::app
