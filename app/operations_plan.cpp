// The plan operations on the open plan and its files: documents, cue list, ExecuteCue. The timeline
// and logo operations are plan/'s own (plan/operations.cpp).

#include <chrono>

#include "app/documents.h"
#include "app/operations.h"
#include "plan/cues.h"
#include "plan/plan_json.h"

namespace cuvelo::app {

using plan::CueItem;
using plan::Plan;

void registerPlanOperations(OperationContext& context) {
  auto& b = context.bridge;
  Documents* docs = &context.documents;
  Logging& logging = context.logging;
  platform::Clock& clock = context.clock;

  // CreateNewPlan(name) -> Plan with the new-plan defaults and the configured playback
  // settings; becomes the open plan (without a file). Error while Stay Awake is on:
  // "cannot create plan while stay awake is active".
  b.add("CreateNewPlan", [docs](const std::string& name) { return docs->createNewPlan(name); });

  // LoadPlanFromPath(path) -> Plan; becomes the open plan with that file. Emits "file-loaded"
  // and "current-file-changed". Errors: the read error, the YAML reader's message,
  // "cannot load plan while stay awake is active". A failure changes nothing.
  b.add("LoadPlanFromPath",
        [docs](const std::string& path) { return docs->loadPlanFromPath(absoluteFilePath(path)); });

  // LoadPlanForAppend(path) -> Plan, leaving the open plan alone.
  b.add("LoadPlanForAppend",
        [docs](const std::string& path) { return docs->loadPlanForAppend(path); });

  // OpenFileFromOS(path): loads a plan handed over by the system or a second start; 50 ms later
  // emits "file-opened" (the plan) and "current-file-changed". Errors: "unsupported file type",
  // "cannot open file while stay awake is active", the load errors.
  b.add("OpenFileFromOS", [docs](const std::string& path) { return docs->openFileFromOS(path); });

  // QuickSave(plan): writes to the open file, or asks for one first (cancel: nothing saved, no
  // error). Emits "file-saved". Errors: the dialog's, "invalid file path: %w", the write error.
  b.add("QuickSave", [docs](const Plan& plan) { return docs->quickSave(plan); });

  // SavePlanToPath(plan, path): completes the name to ".cuvelo", checks it, writes the file
  // (whole or not at all). Emits "file-saved". Errors: "invalid file path: %w" (the UI looks
  // for "forbidden character"), the write error.
  b.add("SavePlanToPath", [docs](const Plan& plan, const std::string& path) {
    return docs->savePlanToPath(plan, path);
  });

  // ShowSaveDialog(name) -> path, "" when cancelled.
  b.addWaiting("ShowSaveDialog",
               [docs](const std::string& name) { return docs->showSaveDialog(name); });
  // ShowOpenDialog() -> path, "" when cancelled. Error while Stay Awake is on:
  // "cannot open file while stay awake is active".
  b.addWaiting("ShowOpenDialog", [docs]() { return docs->showOpenDialog(); });
  // ShowAppendDialog() -> path, "" when cancelled.
  b.addWaiting("ShowAppendDialog", [docs]() { return docs->showAppendDialog(); });

  // ClosePlan(plan) -> closed. Asks before losing unsaved changes; false while Stay Awake is on
  // or when the user keeps the plan. Error: a failed save ("Konnte Plan nicht speichern").
  b.add("ClosePlan", [docs](const Plan& plan) { return docs->closePlan(plan); });

  // DuplicatePlan(plan, new name) -> the copy, saved as plans/<name>.yaml.
  b.add("DuplicatePlan", [docs](const Plan& plan, const std::string& name) {
    return docs->duplicatePlan(plan, name);
  });
  // SavePlan(plan, file name), LoadPlan(file name), ListPlans(): the "plans" folder of the
  // working directory. A file name must not leave that folder ("invalid plan file name").
  b.add("SavePlan", [docs](const Plan& plan, const std::string& file_name) {
    return docs->savePlan(plan, file_name);
  });
  b.add("LoadPlan", [docs](const std::string& file_name) { return docs->loadPlan(file_name); });
  b.add("ListPlans", [docs]() { return docs->listPlans(); });

  // GetRecentFiles() -> paths, newest first; files gone from disk are dropped for good.
  b.add("GetRecentFiles", [docs]() { return docs->recentFiles(); });
  b.add("GetCurrentFilePath", [docs]() { return docs->currentFilePath(); });
  // SetCurrentFilePath(path): emits "current-file-changed".
  b.add("SetCurrentFilePath", [docs](const std::string& path) { docs->setCurrentFilePath(path); });
  b.add("HasUnsavedChanges", [docs]() { return docs->unsavedMark(); });
  // MarkPlanAsModified([plan]): sets the unsaved mark and emits "plan-modified". The UI hands
  // over its current plan with it, so that closing and quitting save what the user sees.
  b.add("MarkPlanAsModified",
        [docs](std::optional<Plan> plan) { docs->markModified(std::move(plan)); });

  // AddCue(plan, cue) -> Plan. The cue gets a fresh ID and goes to the end; positions and times
  // are recomputed. Emits "plan-modified".
  // The plan and the cue are taken by value and moved on: a copy of a plan of 2,000 cues costs
  // as much as reading it.
  b.add("AddCue", [docs, &logging, &clock](Plan plan, CueItem cue) {
    const auto now = std::chrono::floor<std::chrono::seconds>(clock.now());
    const std::string line = "Cue added: " + cue.live_grafik;
    auto changed = docs->adoptChanged(plan::addCue(std::move(plan), std::move(cue), now));
    if (changed) logging.log("CUE_ADD", line);
    return changed;
  });
  // UpdateCue(plan, cue ID, cue) -> Plan. Error: "cue not found".
  b.add("UpdateCue", [docs, &logging](Plan plan, const std::string& id, CueItem cue) {
    const std::string line = "Cue updated: " + cue.live_grafik;
    auto changed = docs->adoptChanged(plan::updateCue(std::move(plan), id, std::move(cue)));
    if (changed) logging.log("CUE_UPDATE", line);
    return changed;
  });
  // DeleteCue(plan, cue ID) -> Plan. Error: "cue not found".
  b.add("DeleteCue", [docs, &logging](Plan plan, const std::string& id) {
    const CueItem* cue = plan::findCue(plan, id);
    if (cue != nullptr) logging.log("CUE_DELETE", "Cue deleted: " + cue->live_grafik);
    return docs->adoptChanged(plan::deleteCue(std::move(plan), id));
  });
  // ReorderCues(plan, from, to) -> Plan; 0-based indices. Error: "invalid indices".
  b.add("ReorderCues", [docs](Plan plan, std::int64_t from, std::int64_t to) {
    return docs->adoptChanged(plan::reorderCues(std::move(plan), from, to));
  });

  // ExecuteCue(cue) -> nothing. Cues are run by the UI; this accepts any cue and does nothing.
  // Registered as waiting, as the operations that reach vMix are.
  b.addWaiting("ExecuteCue", [](const CueItem&) {});
}

}  // namespace cuvelo::app
