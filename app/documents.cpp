/*
 * Keeps the one open plan with its file path and unsaved mark, and moves plans between that state,
 * the disk, the dialogs and the page. Files are read through readPlanFile(); a file the user chose
 * is written through savePlanToPath(), one in the plans folder through savePlan(). state_mutex_
 * guards the plan, path and mark, and recent_mutex_ the recent list; neither is held while an
 * event goes out or a dialog is open, so a listener can call back in. Methods that change the
 * state do so first and tell the page afterwards. Delayed events use this object, so stop() has to
 * come before its dependencies go away.
 */
#include "app/documents.h"

#include <chrono>
#include <system_error>

#include "app/command_line.h"
#include "app/diagnostics.h"
#include "core/local_time.h"
#include "core/utf8.h"
#include "plan/cues.h"
#include "plan/file_path.h"
#include "plan/plan_json.h"
#include "plan/plan_yaml.h"
#include "plan/timeline.h"
#include "platform/file_util.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bridge::json;
using platform::DialogKind;

// A plan's file written as its text is made, piece by piece: the whole text of a large plan
// would be one more copy of it in memory.
platform::ContentWriter planFileContent(const plan::Plan& plan) {
  // The writer holds a reference, not a copy, so the plan must outlive the write. Both callers
  // pass it straight to writeFileAtomically() while their local `stored` is alive.
  return [&plan](const platform::ContentSink& sink) { plan::writePlanYaml(plan, sink); };
}

// Counts the newest entry too: one new path and at most nine older ones.
constexpr size_t kMaxRecentFiles = 10;

const std::vector<platform::FileFilter>& planFilters() {
  static const std::vector<platform::FileFilter> kFilters = {
      {"Cuvelo Files", "*.cuvelo"}, {"YAML Files", "*.yaml"}, {"All Files", "*.*"}};
  return kFilters;
}

std::string fileName(const std::string& path) {
  return fs::path(path).filename().string();
}

// The error_code overload keeps a missing or unreachable path from throwing; it simply counts as
// no directory, and the caller goes on to its next choice.
bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

// Tells a plan without a file of its own from one that quickSave() can write directly. The first
// names must match in full, the last is a prefix, so "Neue_Sendung_2" counts as well. The test
// looks at the whole string: "/shows/Neue_Sendung.cuvelo" is a real file path.
bool isNoFilePath(const std::string& path) {
  return path.empty() || path == "untitled" || path == "new" || path.starts_with("Neue_Sendung");
}

std::string absoluteFilePath(const std::string& path) {
  // A placeholder must pass unchanged. Made absolute, "untitled" would become a path in the
  // working directory, isNoFilePath() would no longer recognise it, and quickSave() would write
  // there instead of asking.
  if (isNoFilePath(path)) return path;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  // Normalising is purely textual: in /srv, "a/../b.yaml" becomes "/srv/b.yaml", and symbolic
  // links are not resolved. If no absolute path can be formed, the input is kept.
  return ec ? path : absolute.lexically_normal().string();
}

Documents::Documents(DocumentDeps deps) : deps_(std::move(deps)) {}

// A delayed task captures `this`, so its thread is joined before any member is destroyed.
Documents::~Documents() {
  stop();
}

void Documents::stop() {
  tasks_.stop();
}

// The callback is asked anew at every savePlanToPath(); until one is set, plans are stored with
// the web controller off. Neither this setter nor setPlansFolder() takes a lock, so both belong
// before other threads use the object.
void Documents::setWebControllerRunning(std::function<bool()> running) {
  web_controller_running_ = std::move(running);
}

void Documents::setPlansFolder(fs::path folder) {
  plans_folder_ = std::move(folder);
}

void Documents::say(const std::string& line) {
  printLine(deps_.out, line);
}

void Documents::emit(const std::string& name, std::optional<json> value) {
  deps_.bridge.events().emit(name, std::move(value));
}

// ---- document state ----

bool Documents::hasUnsavedChanges() {
  std::lock_guard lock(state_mutex_);
  // Needs a plan as well as the mark. After markModified() without a plan, and none stored, this
  // answers false while unsavedMark() answers true; closePlan() goes by the latter.
  return state_.plan.has_value() && state_.unsaved;
}

bool Documents::unsavedMark() {
  std::lock_guard lock(state_mutex_);
  return state_.unsaved;
}

std::string Documents::currentFilePath() {
  std::lock_guard lock(state_mutex_);
  return state_.file_path;
}

std::optional<plan::Plan> Documents::currentPlan() {
  std::lock_guard lock(state_mutex_);
  // A copy made under the lock, so the caller can write it out while another thread replaces the
  // stored plan.
  return state_.plan;
}

void Documents::setCurrentFilePath(const std::string& given) {
  const std::string path = absoluteFilePath(given);
  {
    // The block ends before the event goes out: the mutex is not recursive, so a listener that
    // asks for the current path would otherwise deadlock.
    std::lock_guard lock(state_mutex_);
    state_.file_path = path;
  }
  emit("current-file-changed", path);
}

// Without a plan only the mark is set and the stored plan stays, which is then what quickSave()
// without an argument writes.
void Documents::markModified(std::optional<plan::Plan> plan) {
  std::optional<plan::Plan> previous;
  {
    std::lock_guard lock(state_mutex_);
    state_.unsaved = true;
    if (plan) {
      previous = std::move(state_.plan);
      state_.plan = std::move(plan);
    }
  }
  // Released outside the lock: a plan of 2,000 cues takes about 10 ms to free.
  previous.reset();
  emit("plan-modified");
}

void Documents::clearState() {
  std::lock_guard lock(state_mutex_);
  // One assignment resets path, plan and mark together, so no reader sees the path of a closed
  // plan beside an empty one. No event is sent from here.
  state_ = State{};
}

// Turns the result of an edit into the current plan and its text for the reply. A failed edit
// returns before anything is touched, so the stored plan and the mark stay as they were.
Result<codec::text::Written> Documents::adoptChanged(Result<plan::Plan> changed) {
  if (!changed) return std::unexpected(changed.error());
  // The text has to be made first: the next line moves the plan away, and `*changed` must not be
  // read after that.
  codec::text::Written written{codec::text::writeText(*changed)};
  markModified(std::move(*changed));
  return written;
}

// ---- recent files ----

fs::path Documents::recentFilesPath() const {
  return platform::documentsPreferringDokumente(deps_.folders) / "Cuvelo" / "config" /
         "recent.json";
}

void Documents::loadRecentFiles() {
  std::vector<std::string> list;
  if (auto text = platform::readWholeFile(recentFilesPath())) {
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is no
    // array, so it ends in an empty list just like a missing file. Entries that are not strings
    // are skipped one by one.
    const json parsed = json::parse(*text, nullptr, false);
    if (parsed.is_array()) {
      for (const auto& entry : parsed) {
        if (entry.is_string()) list.push_back(entry.get<std::string>());
      }
    }
  }
  std::lock_guard lock(recent_mutex_);
  recent_ = std::move(list);
}

// Both callers hold recent_mutex_, so lists reach the disk in the order they were made, and an
// older one cannot overwrite a newer one.
void Documents::writeRecent(const std::vector<std::string>& list) {
  const fs::path file = recentFilesPath();
  std::error_code ec;
  if (!fs::exists(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    // Sets the mode whatever the umask left, but only for a folder that was absent; an existing
    // one keeps its permissions.
    fs::permissions(file.parent_path(), fs::perms(0755), fs::perm_options::replace, ec);
  }
  // Errors are not the user's problem here: the list is a convenience.
  (void)platform::writeFileAtomically(file, json(list).dump(2) + "\n", 0644);
}

void Documents::addRecent(const std::string& path) {
  std::error_code ec;
  // The absolute, normalised form makes one entry of a file that was opened once by a relative and
  // once by a full path.
  const fs::path absolute = fs::absolute(path, ec);
  const std::string entry = ec ? path : absolute.lexically_normal().string();
  std::vector<std::string> list;
  {
    std::lock_guard lock(recent_mutex_);
    list.push_back(entry);
    for (const auto& old : recent_) {
      // Moves a known path to the front and drops the oldest beyond the limit. With ten entries a
      // to j, adding c gives c, a, b, d to j; adding k gives k, a to i, and j falls out.
      if (old != entry && list.size() < kMaxRecentFiles) list.push_back(old);
    }
    recent_ = list;
    writeRecent(list);
  }
  emit("recent-files-updated", list);
}

// Asking for the list also tidies it: a path that no longer exists is removed for good, and a file
// that reappears is listed again only once it has been opened or saved.
std::vector<std::string> Documents::recentFiles() {
  std::lock_guard lock(recent_mutex_);
  std::vector<std::string> kept;
  for (const auto& path : recent_) {
    std::error_code ec;
    if (fs::exists(path, ec)) kept.push_back(path);
  }
  // `kept` is taken from recent_ in order, so an equal size means an equal list and spares the
  // write.
  if (kept.size() != recent_.size()) {
    recent_ = kept;
    writeRecent(kept);
  }
  return kept;
}

// ---- dialogs ----

const DialogTexts& Documents::texts() {
  // The settings are read for every dialog, so a changed language shows in the next one. The
  // settings record is a temporary, but the returned set lives in the static table and does not
  // refer to it.
  return dialogTexts(deps_.config.load().value_or(defaultConfig()).language);
}

// Tries the last used folder, then the folder of the open file, then Cuvelo under the documents
// folder. Only a save dialog passes `create`, so merely opening a file makes no folder.
std::string Documents::startFolder(bool create) {
  // The remembered folder may be on a drive that is gone, so it is checked before use. Unreadable
  // settings are no error here; the search just moves on.
  if (auto config = deps_.config.load(); config && isDirectory(config->last_used_directory)) {
    return config->last_used_directory;
  }
  const std::string current = currentFilePath();
  if (!isNoFilePath(current)) {
    const fs::path folder = fs::path(current).parent_path();
    if (isDirectory(folder)) return folder.string();
  }
  const fs::path fallback = deps_.folders.documents() / "Cuvelo";
  if (create) {
    std::error_code ec;
    // create_directories() answers true only when it made the folder, so the mode of an existing
    // one is left alone.
    if (fs::create_directories(fallback, ec)) {
      fs::permissions(fallback, fs::perms(0755), fs::perm_options::replace, ec);
    }
  }
  return fallback.string();
}

void Documents::rememberFolder(const std::string& chosen_file) {
  const std::string folder = fs::path(chosen_file).parent_path().string();
  // A settings file that cannot be read is not replaced by an empty one here: the defaults
  // keep the vMix addresses and switches usable (the unreadable file stays as the backup).
  Config config = deps_.config.load().value_or(defaultConfig());
  // For "/shows/a.cuvelo" this stores "/shows". A failed save is only logged: the user's choice of
  // file still stands.
  config.last_used_directory = folder;
  if (auto saved = deps_.config.save(config); !saved) {
    say("Warning: Could not save LastUsedDirectory: " + saved.error().message());
    return;
  }
  say("Saved LastUsedDirectory: " + folder);
}

Result<std::string> Documents::askForFile(bool save, const std::string& title,
                                          const std::string& name) {
  platform::FileDialogOptions options{title, startFolder(save), name, planFilters()};
  auto chosen = save ? deps_.dialogs.saveFile(options) : deps_.dialogs.openFile(options);
  if (!chosen) return chosen;
  // An empty answer without an error means that the user cancelled, and it is passed on as such.
  // The folder is remembered at the choice, before the file is read or written.
  if (!chosen->empty()) rememberFolder(*chosen);
  return chosen;
}

Result<std::string> Documents::showSaveDialog(const std::string& name) {
  // Takes off every trailing ".cuvelo" (7 characters) before one is added again: "show",
  // "show.cuvelo" and "show.cuvelo.cuvelo" are all proposed as "show.cuvelo".
  std::string base = name;
  while (base.ends_with(".cuvelo")) base.resize(base.size() - 7);
  return askForFile(true, std::string(texts().save_as_title), base + ".cuvelo");
}

Result<std::string> Documents::showOpenDialog() {
  if (deps_.blocked_by_stay_awake(StayAwakeGuard::OpenFile)) {
    return fail(stayAwakeRefusal(StayAwakeGuard::OpenFile).error);
  }
  return askForFile(false, "Cuvelo öffnen...", "");
}

Result<std::string> Documents::showAppendDialog() {
  return askForFile(false, "Modul anhängen (Append)...", "");
}

// ---- create, load, save ----

Result<plan::Plan> Documents::createNewPlan(const std::string& name) {
  if (deps_.blocked_by_stay_awake(StayAwakeGuard::CreatePlan)) {
    return fail(stayAwakeRefusal(StayAwakeGuard::CreatePlan).error);
  }
  // loadSafe() always yields a record, so a broken settings file does not prevent a new plan; it
  // then starts with the fallback values.
  const Config config = deps_.config.loadSafe();
  plan::Plan p;
  p.name = name;
  p.description = "Neuer Cuvelo";
  auto& h = p.header;
  h.sendung = "NEUE SENDUNG";
  h.prod_nr = "2025/001";
  h.version = "ENDGÜLTIG";
  h.datum = core::formatLocal(deps_.clock.now(), "%d.%m.%Y");
  h.von = "16:30:00";
  h.bis = "17:30:00";
  // Matches the start and end above: 16:30:00 to 17:30:00 is 60 minutes. A change to one of the
  // three has to be carried into the others.
  h.laenge = "60'00";
  h.termine = {"Aufbau, Technikprobe : 15:00 - 15:30 Uhr"};
  h.created = plan::Timestamp::at(deps_.clock.now());
  // Copied rather than read from the clock again, so a new plan has exactly equal times.
  h.modified = h.created;
  h.auto_restart_before_playback = config.auto_restart_before_playback;
  h.default_drag_transition = config.default_drag_transition;
  h.default_image_duration = config.default_image_duration;
  {
    std::lock_guard lock(state_mutex_);
    state_.plan = p;
  }
  deps_.logging.log("PLAN_CREATE", "New plan created: " + name);
  return p;
}

// The one reader behind loading, appending and the plans folder. Repeated cue IDs are replaced in
// memory only; the file keeps them until the plan is saved, so another load before that renews
// them again.
Result<plan::Plan> Documents::readPlanFile(const std::filesystem::path& path) {
  auto text = platform::readWholeFile(path);
  if (!text) return std::unexpected(text.error());
  auto plan = plan::readPlanYaml(*text);
  if (!plan) return plan;
  const auto now = std::chrono::floor<std::chrono::seconds>(deps_.clock.now());
  if (const std::size_t renewed = plan::renewDuplicateCueIds(*plan, now)) {
    deps_.logging.log("PLAN_LOAD", fileName(path.string()) + ": " + std::to_string(renewed) +
                                       " cue(s) had the ID of an earlier cue and got new IDs");
  }
  return plan;
}

Result<plan::Plan> Documents::loadPlanFromPath(const std::string& path) {
  if (deps_.blocked_by_stay_awake(StayAwakeGuard::LoadPlan)) {
    return fail(stayAwakeRefusal(StayAwakeGuard::LoadPlan).error);
  }
  // Everything that can fail comes before the switch: a failed load leaves the current file, the
  // plan and the unsaved flag as they were, so the next quick save still writes the file that is
  // open. A name that is not UTF-8 cannot become the current file: no event or reply could
  // tell the page which file that is.
  if (!core::isValidUtf8(path)) {
    return fail("open " + core::toValidUtf8(path) + ": the file name is not UTF-8");
  }
  auto loaded = readPlanFile(path);
  if (!loaded) return loaded;
  {
    std::lock_guard lock(state_mutex_);
    // Path, plan and mark change under one lock, so no reader pairs the new path with the old
    // plan. The plan is copied because `loaded` is still returned to the caller.
    state_.file_path = path;
    state_.plan = *loaded;
    state_.unsaved = false;
  }
  addRecent(path);
  emit("file-loaded", path);
  emit("current-file-changed", path);
  deps_.logging.log("PLAN_LOAD", "Plan loaded: " + fileName(path));
  return loaded;
}

Result<> Documents::openFileFromOS(const std::string& given) {
  say("Opening file from OS: " + given);
  if (deps_.blocked_by_stay_awake(StayAwakeGuard::OpenFile)) {
    return fail(stayAwakeRefusal(StayAwakeGuard::OpenFile).error);
  }
  // Refused by name before the disk is touched, so an unsuitable file leaves the open plan alone.
  if (!given.ends_with(".cuvelo") && !given.ends_with(".yaml"))
    return fail("unsupported file type");
  const std::string path = absoluteFilePath(given);
  auto loaded = loadPlanFromPath(path);
  if (!loaded) {
    say("Error loading plan: " + loaded.error().message());
    return std::unexpected(loaded.error());
  }
  {
    std::lock_guard lock(state_mutex_);
    state_.file_path = path;
    state_.unsaved = false;
  }
  addRecent(path);
  // The plan itself goes to the page from a background thread about 50 ms later, while
  // loadPlanFromPath() has already announced the path. It is moved into the task, so `loaded` must
  // not be read below.
  tasks_.after(50ms, [this, plan = std::move(*loaded), path] {
    emit("file-opened", bridge::encodeValue(plan));
    emit("current-file-changed", path);
  });
  return {};
}

// The module is only returned: the open plan, its path, the mark and the recent list stay as they
// are.
Result<plan::Plan> Documents::loadPlanForAppend(const std::string& path) {
  auto loaded = readPlanFile(path);
  if (!loaded) return loaded;
  deps_.logging.log("PLAN_APPEND", "Module loaded for append: " + fileName(path) + " (" +
                                       std::to_string(loaded->cues.size()) + " cues)");
  return loaded;
}

Result<> Documents::savePlanToPath(const plan::Plan& plan, const std::string& path) {
  // The file gets the time of writing and the live web-controller state; the caller's plan
  // keeps its values.
  plan::Plan stored = plan;
  stored.header.modified = plan::Timestamp::at(deps_.clock.now());
  // An unset callback is tested first, because calling an empty std::function throws; the flag is
  // then false.
  stored.header.web_controller_enabled = web_controller_running_ && web_controller_running_();
  auto repaired = plan::planPathForWriting(path);
  if (!repaired) return std::unexpected(repaired.error());
  // The path written may differ from the argument, since it was repaired and made absolute. Later
  // steps use this one, and quickSave() reads it back from the state.
  const std::string final_path = absoluteFilePath(*repaired);
  if (auto written = platform::writeFileAtomically(final_path, planFileContent(stored), 0644);
      !written) {
    return written;
  }
  {
    // Only path and mark change here. Making the saved plan the current one is left to the caller,
    // as quickSave() does.
    std::lock_guard lock(state_mutex_);
    state_.file_path = final_path;
    state_.unsaved = false;
  }
  addRecent(final_path);
  emit("file-saved", final_path);
  deps_.logging.log("PLAN_SAVE", "Plan saved: " + fileName(final_path));
  return {};
}

Result<> Documents::quickSave(const plan::Plan& plan) {
  const std::string current = currentFilePath();
  say("QuickSave called. CurrentPath: " + current);
  if (!isNoFilePath(current)) {
    say("Direct save to: " + current);
    auto written = savePlanToPath(plan, current);
    if (written) {
      std::string saved_path;
      {
        std::lock_guard lock(state_mutex_);
        state_.unsaved = false;
        // Stores the plan as the caller passed it; the new modification time went into the file's
        // copy alone.
        state_.plan = plan;
        saved_path = state_.file_path;
      }
      emit("file-saved", saved_path);
    }
    return written;
  }

  say("No current path, showing Save As dialog");
  auto dialog_answer = showSaveDialog(plan.name);
  if (!dialog_answer) return std::unexpected(dialog_answer.error());
  if (dialog_answer->empty()) return {};
  const std::string chosen = absoluteFilePath(*dialog_answer);
  {
    // Recorded before writing: a failed write after a Save As choice keeps the chosen path.
    std::lock_guard lock(state_mutex_);
    state_.file_path = chosen;
    state_.unsaved = false;
  }
  addRecent(chosen);
  auto written = savePlanToPath(plan, chosen);
  if (!written) {
    // Nothing reached the disk: the plan stays unsaved, so closing and quitting still ask.
    std::lock_guard lock(state_mutex_);
    state_.unsaved = true;
    return written;
  }
  {
    std::lock_guard lock(state_mutex_);
    state_.plan = plan;
  }
  emit("file-saved", chosen);
  return written;
}

Result<> Documents::quickSave() {
  auto plan = currentPlan();
  // With no plan open there is nothing to write, and that counts as success.
  if (!plan) return {};
  return quickSave(*plan);
}

// ---- close ----

Result<bool> Documents::closePlan(const plan::Plan& plan) {
  // A refusal answers false, the same as a user who decides against closing, and not an error.
  if (deps_.blocked_by_stay_awake(StayAwakeGuard::ClosePlan)) return false;
  // The plan to save comes with the call, so the mark alone decides: whatever the UI marked
  // modified is asked about, as its ● promises.
  if (unsavedMark()) return askBeforeClose(plan);
  say("✅ ClosePlan: No unsaved changes, closing directly");
  clearState();
  return true;
}

Result<bool> Documents::askBeforeClose(const plan::Plan& plan) {
  const DialogTexts& words = texts();
  const std::string yes(words.yes);
  const std::string no(words.no);
  const auto first = deps_.dialogs.message({DialogKind::Question,
                                            std::string(words.unsaved_title),
                                            std::string(words.save_before_close),
                                            yes,
                                            no,
                                            {yes, no}});
  // A dialog that failed or was dismissed keeps the plan open, because neither is a decision to
  // discard anything.
  if (!first || trimLower(*first).empty()) return false;
  const std::string answer = trimLower(*first);
  if (isAnswer(answer, yes, "ja", "yes")) {
    if (auto saved = quickSave(plan); !saved) {
      deps_.dialogs.message({DialogKind::Error, "Fehler beim Speichern",
                             "Konnte Plan nicht speichern: " + saved.error().message(), "", ""});
      return std::unexpected(saved.error());
    }
    clearState();
    deps_.logging.log("INFO", "Plan saved and closed");
    return true;
  }

  // Everything but a clear yes leads here, so an unexpected first answer never discards the plan
  // by itself: "ok" to the first question only brings up this second one.
  const auto second = deps_.dialogs.message({DialogKind::Question,
                                             std::string(words.close_unsaved_title),
                                             std::string(words.close_unsaved_message),
                                             no,
                                             no,
                                             {yes, no}});
  if (!second) return false;
  const std::string confirm = trimLower(*second);
  // Doubt keeps the plan open: an empty answer or a no ends here, and a word that is neither yes
  // nor "ok" falls through to the last return, also false.
  if (confirm.empty() || isAnswer(confirm, no, "nein", "no")) return false;
  if (isAnswer(confirm, yes, "ja", "yes") || confirm == "ok") {
    clearState();
    deps_.logging.log("INFO", "Plan closed without saving");
    return true;
  }
  say("⏸️ ClosePlan: Unknown selection '" + *second + "'");
  return false;
}

// ---- the plans folder ----

Result<fs::path> Documents::plansFile(const std::string& file_name) const {
  // The name comes from the caller: it must stay a file inside the plans folder.
  if (file_name.empty() || file_name == "." || file_name == ".." ||
      file_name.find_first_of("/\\") != std::string::npos ||
      file_name.find('\0') != std::string::npos) {
    return fail("invalid plan file name: \"" + file_name + "\"");
  }
  // What is left is a single name, so the join stays one level below the folder. With a leading
  // slash, operator/ would have dropped plans_folder_ and used the name alone.
  return plans_folder_ / file_name;
}

// Writes a copy into the plans folder and nothing more: the current path, the mark and the recent
// list are untouched, and no event is sent.
Result<> Documents::savePlan(const plan::Plan& plan, const std::string& file_name) {
  auto file = plansFile(file_name);
  if (!file) return std::unexpected(file.error());
  plan::Plan stored = plan;
  stored.header.modified = plan::Timestamp::at(deps_.clock.now());
  return platform::writeFileAtomically(*file, planFileContent(stored), 0644);
}

Result<plan::Plan> Documents::loadPlan(const std::string& file_name) {
  auto file = plansFile(file_name);
  if (!file) return std::unexpected(file.error());
  return readPlanFile(*file);
}

Result<std::vector<std::string>> Documents::listPlans() {
  std::error_code ec;
  // A folder that cannot be opened, a missing one included, is an error and not an empty list. The
  // names come in directory order, which is not sorted.
  fs::directory_iterator it(plans_folder_, ec);
  if (ec) return std::unexpected(platform::osError("open", plans_folder_, ec.value()));
  std::vector<std::string> names;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    // A file name need not be UTF-8 on Linux; the list goes to the page as JSON.
    if (name.ends_with(".yaml")) names.push_back(core::toValidUtf8(name));
  }
  return names;
}

Result<plan::Plan> Documents::duplicatePlan(const plan::Plan& plan, const std::string& new_name) {
  plan::Plan copy = plan;
  copy.name = new_name;
  copy.header.modified = plan::Timestamp::at(deps_.clock.now());
  for (size_t i = 0; i < copy.cues.size(); ++i) {
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deps_.clock.now().time_since_epoch())
            .count();
    // The index keeps the IDs apart when the clock gives two cues the same reading: they then end
    // in "_0" and "_1".
    copy.cues[i].id = "cue_" + std::to_string(nanos) + "_" + std::to_string(i);
  }
  std::string file_name;
  for (char c : new_name) {
    // Builds the file name from ASCII letters, digits, "_" and "-", with spaces turned into "_":
    // "Show 1: Test" becomes "Show_1_Test". The bytes of other characters are dropped, so "Küche"
    // gives "Kche"; the plan's own name keeps its full text.
    if (c == ' ') c = '_';
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      file_name += c;
    }
  }
  // Saved before it becomes the current plan, so a failed write leaves the open plan in place.
  if (auto saved = savePlan(copy, file_name + ".yaml"); !saved) {
    return std::unexpected(
        Error::wrap("fehler beim Speichern des duplizierten Plans", saved.error()));
  }
  {
    std::lock_guard lock(state_mutex_);
    state_.plan = copy;
  }
  return copy;
}

}  // namespace cuvelo::app
