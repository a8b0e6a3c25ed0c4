#pragma once

// The open plan as the backend holds it (current file, current plan, unsaved mark), the recent
// files, and the operations that create, open, save, append, duplicate and close plans.
//
// The backend's current plan is kept equal to what the user sees: besides create, load, quick
// save and duplicate, every cue operation and every MarkPlanAsModified that carries the UI's
// plan replace it. The quit and close questions and the quit-time save act on it.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/delayed_tasks.h"
#include "app/dialog_texts.h"
#include "app/logging.h"
#include "app/stay_awake.h"
#include "bridge/bridge.h"
#include "plan/plan.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/folders.h"

namespace cuvelo::app {

struct DocumentDeps {
  bridge::Bridge& bridge;
  platform::Folders& folders;
  platform::Dialogs& dialogs;
  std::ostream& out;
  ConfigStore& config;
  Logging& logging;
  // Shows the Stay Awake warning and answers true when the operation must be refused.
  std::function<bool(StayAwakeGuard)> blocked_by_stay_awake;
  platform::Clock& clock;
};

class Documents final {
 public:
  explicit Documents(DocumentDeps deps);
  ~Documents();
  Documents(const Documents&) = delete;
  Documents& operator=(const Documents&) = delete;

  // Start-up: the recent-files list from recent.json (missing or unreadable: empty).
  void loadRecentFiles();
  // Whether the web controller runs, written into every saved plan. Not running until set.
  void setWebControllerRunning(std::function<bool()> running);
  // The folder of SavePlan/LoadPlan/ListPlans; "plans" in the working directory by default.
  void setPlansFolder(std::filesystem::path folder);
  void stop();

  // What the lifecycle needs.
  // Whether the quit question is due: a plan is held and marked modified.
  bool hasUnsavedChanges();
  // The unsaved mark itself, as MarkPlanAsModified, the cue operations, load, save and close
  // leave it (HasUnsavedChanges).
  bool unsavedMark();
  // Saves the open plan the way the "save" command does (asking for a path when it has none; a
  // cancelled dialog saves nothing and is no error).
  Result<> quickSave();
  Result<> openFileFromOS(const std::string& path);

  Result<plan::Plan> createNewPlan(const std::string& name);
  Result<plan::Plan> loadPlanFromPath(const std::string& path);
  Result<plan::Plan> loadPlanForAppend(const std::string& path);
  Result<> quickSave(const plan::Plan& plan);
  Result<> savePlanToPath(const plan::Plan& plan, const std::string& path);
  Result<std::string> showSaveDialog(const std::string& name);
  Result<std::string> showOpenDialog();
  Result<std::string> showAppendDialog();
  Result<bool> closePlan(const plan::Plan& plan);
  Result<plan::Plan> duplicatePlan(const plan::Plan& plan, const std::string& new_name);
  Result<> savePlan(const plan::Plan& plan, const std::string& file_name);
  Result<plan::Plan> loadPlan(const std::string& file_name);
  Result<std::vector<std::string>> listPlans();
  std::vector<std::string> recentFiles();

  std::string currentFilePath();
  void setCurrentFilePath(const std::string& path);
  std::optional<plan::Plan> currentPlan();
  void markModified(std::optional<plan::Plan> plan);

  std::filesystem::path recentFilesPath() const;

  // A cue operation's result becomes the open plan, marked as changed, and is answered as the
  // text written from it before it moved there (a plan is not copied for the reply).
  Result<codec::text::Written> adoptChanged(Result<plan::Plan> changed);

 private:
  struct State {
    std::string file_path;
    std::optional<plan::Plan> plan;
    bool unsaved = false;
  };

  // Reads a plan file; cues that repeat an earlier cue's ID get new IDs.
  Result<plan::Plan> readPlanFile(const std::filesystem::path& path);
  void addRecent(const std::string& path);
  void writeRecent(const std::vector<std::string>& list);
  void clearState();
  std::string startFolder(bool create);
  // The dialog texts in the UI language of the settings as they are now.
  const DialogTexts& texts();
  void rememberFolder(const std::string& chosen_file);
  Result<std::string> askForFile(bool save, const std::string& title, const std::string& name);
  Result<bool> askBeforeClose(const plan::Plan& plan);
  Result<std::filesystem::path> plansFile(const std::string& file_name) const;
  void emit(const std::string& name, std::optional<nlohmann::json> value = std::nullopt);
  void say(const std::string& line);

  DocumentDeps deps_;
  std::function<bool()> web_controller_running_;
  std::filesystem::path plans_folder_ = "plans";

  std::mutex state_mutex_;
  State state_;

  std::mutex recent_mutex_;  // the list and its file
  std::vector<std::string> recent_;

  DelayedTasks tasks_;
};

// True for the current-path values that mean "this plan has no file yet".
bool isNoFilePath(const std::string& path);

// The current file path is kept absolute (against the working directory the program was started
// in; a second start's relative names are resolved against its own folder before they get here):
// Save As then starts in the plan's folder, and the recent list names the file once. The no-file
// values stay as they are; a path that cannot be made absolute is kept as given.
std::string absoluteFilePath(const std::string& path);

}  // namespace cuvelo::app
