/*
 * Calls the plan operations by name through the bridge, as the page does, and checks what they
 * leave behind: the reply, the events, the session log and the files on disk. Harness starts the
 * application in a temporary home and throws away the start-up events. Answers to dialogs are
 * scripted before the call that asks for them. Plans travel as JSON: an operation gets the page's
 * copy and returns the changed one, so the tests carry the returned plan into the next call.
 */
#include "app/documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/tests/app_harness.h"
#include "plan/plan_json.h"
#include "plan/plan_yaml.h"
#include "platform/file_util.h"
#include "tests/support/fakes.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using bridge::json;
using cuvelo::testing::RecordingShell;
using cuvelo::testing::ScriptedDialogs;
using cuvelo::testing::TempDir;
using cuvelo::testing::TempFolders;

// The application in a temporary home, its plans folder inside it.
struct Harness : testing::AppHarness {
  // takeEvents comes last, so the first call of it in a test returns only what that test caused.
  // The plans folder is named here but not created; tests that write to it create it themselves.
  Harness() {
    app.onStartup();
    app.documents().setPlansFolder(dir.path() / "plans");
    takeEvents();
  }
  // Leaves out three categories so that tests can compare the whole list. Lines that a test itself
  // causes in SYSTEM, CONFIG or VMIX_ACTS are dropped as well.
  std::vector<std::string> logged() {
    auto all = cuvelo::testing::sessionLogEntries(app.logging().logPaths()["current"]);
    std::vector<std::string> out_lines;
    for (auto& l : all) {
      // Start-up's lines, the feed's subscription for the default settings among them.
      if (!l.starts_with("SYSTEM") && !l.starts_with("CONFIG") && !l.starts_with("VMIX_ACTS")) {
        out_lines.push_back(l);
      }
    }
    return out_lines;
  }
  // Writes a file below the temporary home, creating its folders and replacing earlier content,
  // and returns the full path.
  fs::path file(const std::string& name, const std::string& content = "") {
    const fs::path p = dir.path() / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
    return p;
  }
  // The plan it returns belongs to no file yet and counts as unchanged until an operation marks
  // it.
  json newPlan(const std::string& name = "Abendshow") { return ok("CreateNewPlan", {name}); }
};

// The name goes into the YAML without quotes, so it must be plain text that needs none. The plan
// has a single cue, c1.
std::string planText(const std::string& name) {
  return "name: " + name +
         "\ndescription: \"\"\nheader:\n    sendung: X\ncues:\n    - id: c1\n      laenge: "
         "\"01:00\"\n";
}

TEST(CreateNewPlan, HasTheNewPlanDefaultsAndTheConfiguredPlaybackSettings) {
  Harness h;
  Config config = *h.app.config().load();
  // Both values differ from the defaults, Cut and 5, so the checks below cannot pass by accident.
  // They are saved before the plan is created because that is when they are copied into its
  // header.
  config.default_drag_transition = "Fade";
  config.default_image_duration = 7;
  ASSERT_TRUE(h.app.config().save(config));
  const json p = h.newPlan();
  EXPECT_EQ(p["name"], "Abendshow");
  EXPECT_EQ(p["description"], "Neuer Cuvelo");
  EXPECT_EQ(p["header"]["sendung"], "NEUE SENDUNG");
  EXPECT_EQ(p["header"]["von"], "16:30:00");
  EXPECT_EQ(p["header"]["laenge"], "60'00");
  EXPECT_EQ(p["header"]["termine"], json::array({"Aufbau, Technikprobe : 15:00 - 15:30 Uhr"}));
  EXPECT_EQ(p["header"]["autoRestartBeforePlayback"], false) << "present even when false";
  EXPECT_EQ(p["header"]["defaultDragTransition"], "Fade");
  EXPECT_EQ(p["header"]["defaultImageDuration"], 7);
  EXPECT_EQ(h.logged(), std::vector<std::string>{"PLAN_CREATE New plan created: Abendshow"});
  // Dated by the application's clock (noon UTC: the same day in every zone of the machine).
  h.clock.set(platform::Clock::WallTime(std::chrono::seconds(1766404800)));  // 2025-12-22 12:00
  const json later = h.newPlan();
  EXPECT_EQ(later["header"]["datum"], "22.12.2025");
  // Compared as a moment in time and not as text, which holds whatever zone offset the text
  // carries.
  const auto created = plan::Timestamp::parseRfc3339(later["header"]["created"].get<std::string>());
  ASSERT_TRUE(created);
  EXPECT_EQ(created->unixSeconds(), 1766404800);
  EXPECT_EQ(h.ok("GetCurrentFilePath"), "");
  EXPECT_EQ(h.ok("HasUnsavedChanges"), false);
}

TEST(LoadPlanFromPath, OpensAndEmitsOrKeepsEverythingOnFailure) {
  Harness h;
  const auto good = h.file("shows/good.cuvelo", planText("Gut"));
  const auto bad = h.file("shows/bad.cuvelo", "name: [unclosed\n");
  // Valid YAML of the wrong kind: pos takes an integer. Together with the syntax error and the
  // missing file it covers three different ways to fail.
  const auto wrong = h.file("shows/wrong.cuvelo", "name: x\ncues:\n    - pos: abc\n");

  const json p = h.ok("LoadPlanFromPath", {good.string()});
  EXPECT_EQ(p["name"], "Gut");
  // The order counts too: the list of recent files first, then the loaded file, then the new
  // current file.
  EXPECT_EQ(h.takeEvents(),
            (std::vector<std::string>{"recent-files-updated [\"" + good.string() + "\"]",
                                      "file-loaded \"" + good.string() + "\"",
                                      "current-file-changed \"" + good.string() + "\""}));
  EXPECT_EQ(h.logged(), std::vector<std::string>{"PLAN_LOAD Plan loaded: good.cuvelo"});

  for (const auto& broken : {bad, wrong, h.dir.path() / "missing.cuvelo"}) {
    const auto r = h.call("LoadPlanFromPath", {broken.string()});
    EXPECT_FALSE(r.ok) << broken;
  }
  EXPECT_EQ(h.call("LoadPlanFromPath", {(h.dir.path() / "missing.cuvelo").string()}).error,
            "open " + (h.dir.path() / "missing.cuvelo").string() + ": No such file or directory");
  // The events of the successful load were taken above, so any event here would come from a failed
  // one.
  EXPECT_TRUE(h.takeEvents().empty());
  EXPECT_EQ(h.ok("GetCurrentFilePath"), good.string());
  EXPECT_EQ(h.app.documents().currentPlan()->name, "Gut");
}

// A failed load leaves the open document as it was (file, plan, unsaved mark), so the next quick
// save writes the file that is open. A name that is not UTF-8 cannot become the current file: no
// event or reply can name it to the page (the event failed to encode after the switch).
TEST(LoadPlanFromPath, AFailedLoadLeavesTheOpenDocumentAndQuickSaveWritesIt) {
  Harness h;
  const auto a = h.file("shows/a.cuvelo", planText("A"));
  // The content is a valid plan; only the name, with its lone E9 byte, is a reason to refuse it.
  const auto latin1 = h.file("shows/b\xe9.cuvelo", planText("B"));
  // A folder with a plan's extension: the path exists but cannot be read as a file.
  const auto folder = h.dir.path() / "shows" / "folder.cuvelo";
  fs::create_directories(folder);
  json edited = h.ok("LoadPlanFromPath", {a.string()});
  edited["name"] = "A edited";
  // Hands the edited copy to the application and sets the unsaved mark. Each failed load below
  // must leave both in place.
  h.ok("MarkPlanAsModified", {edited});

  for (const auto& broken : {h.file("shows/malformed.cuvelo", "name: [unclosed\n"),
                             h.file("shows/latin1_text.cuvelo",
                                    "name: Gr\xfc\xdf"
                                    "e\n"),
                             latin1, folder, h.dir.path() / "missing.cuvelo"}) {
    SCOPED_TRACE(broken.string());
    EXPECT_FALSE(h.call("LoadPlanFromPath", {broken.string()}).ok);
    EXPECT_EQ(h.ok("GetCurrentFilePath"), a.string());
    EXPECT_EQ(h.ok("HasUnsavedChanges"), true);
    EXPECT_EQ(h.app.documents().currentPlan()->name, "A edited");
  }
  // The bad byte shows as U+FFFD because the error itself travels to the page as JSON.
  EXPECT_EQ(h.call("LoadPlanFromPath", {latin1.string()}).error,
            "open " + (h.dir.path() / "shows" / "b\xef\xbf\xbd.cuvelo").string() +
                ": the file name is not UTF-8");

  ASSERT_TRUE(h.call("QuickSave", {edited}).ok);
  EXPECT_EQ(plan::readPlanYaml(*platform::readWholeFile(a))->name, "A edited");
  // Had the failed load switched the current file, the quick save would have overwritten this one.
  EXPECT_EQ(plan::readPlanYaml(*platform::readWholeFile(latin1))->name, "B");
}

TEST(RecentFiles, NewestFirstWithoutDuplicatesAtMostTenPrunedWhenGone) {
  Harness h;
  std::vector<std::string> paths;
  // One file more than the list holds. After the loop it runs from p10 down to p1. Loading p5
  // again moves it to the front and gives p5, p10, p9, p8, p7, p6, p4, p3, p2, p1, still ten
  // entries.
  for (int i = 0; i < 11; ++i) {
    paths.push_back(h.file("p" + std::to_string(i) + ".cuvelo", planText("P")).string());
    h.ok("LoadPlanFromPath", {paths.back()});
  }
  h.ok("LoadPlanFromPath", {paths[5]});
  json list = h.ok("GetRecentFiles");
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], paths[5]);
  EXPECT_EQ(list[1], paths[10]);
  EXPECT_EQ(list[9], paths[1]) << "p0 fell off the end";

  // The entry disappears when the list is next asked for, so p9 moves up to second place.
  fs::remove(paths[10]);
  list = h.ok("GetRecentFiles");
  EXPECT_EQ(list.size(), 9u);
  EXPECT_EQ(list[1], paths[9]);
  // The shortened list is what the file holds, and what the next start reads.
  const auto stored = json::parse(*platform::readWholeFile(h.app.documents().recentFilesPath()));
  EXPECT_EQ(stored, list);
}

TEST(QuickSave, AsksForAPathOnlyWhenThePlanHasNoFile) {
  Harness h;
  // The doubled extension must not reach the dialog, which suggests "Show.cuvelo".
  const json plan = h.newPlan("Show.cuvelo.cuvelo");
  const fs::path target = h.dir.path() / "out" / "Show.cuvelo";
  fs::create_directories(target.parent_path());

  // Three values that mean "no file yet". The last looks like a file name but is treated as a
  // placeholder, so the dialog still comes.
  for (const char* no_file : {"", "new", "Neue_Sendung_1.cuvelo"}) {
    h.ok("SetCurrentFilePath", {no_file});
    h.dialogs.script({{""}});  // cancelled: nothing saved, no error
    EXPECT_EQ(h.call("QuickSave", {plan}).result, nullptr);
  }
  const auto asked = h.dialogs.fileDialogs();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].title, "Cuvelo speichern unter...");
  EXPECT_EQ(asked[0].default_filename, "Show.cuvelo");
  // No folder has been remembered yet, so the dialog starts in Documents/Cuvelo, which is created
  // for it.
  EXPECT_EQ(asked[0].default_directory, (h.folders.documents() / "Cuvelo").string());
  EXPECT_TRUE(fs::is_directory(h.folders.documents() / "Cuvelo"));
  ASSERT_EQ(asked[0].filters.size(), 3u);
  EXPECT_EQ(asked[0].filters[0].pattern, "*.cuvelo");

  h.takeEvents();
  h.dialogs.script({{target.string()}});
  ASSERT_TRUE(h.call("QuickSave", {plan}).ok);
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(h.ok("GetCurrentFilePath"), target.string());
  // The folder chosen in the dialog is kept in the settings, so it outlives the session.
  EXPECT_EQ(h.app.config().load()->last_used_directory, target.parent_path().string());

  // With a file, quick save writes directly and "file-saved" comes twice.
  h.takeEvents();
  ASSERT_TRUE(h.call("QuickSave", {plan}).ok);
  // Three cancelled dialogs and the one that chose the target; the quick save just made has added
  // none.
  EXPECT_EQ(h.dialogs.fileDialogs().size(), 4u);
  int saved = 0;
  for (const auto& e : h.takeEvents()) saved += e.starts_with("file-saved ") ? 1 : 0;
  EXPECT_EQ(saved, 2);
  // The next dialog starts where the last file was chosen.
  h.dialogs.script({{""}});
  h.ok("ShowOpenDialog");
  EXPECT_EQ(h.dialogs.fileDialogs().back().default_directory, target.parent_path().string());
  EXPECT_EQ(h.dialogs.fileDialogs().back().title, "Cuvelo öffnen...");
}

// A write that fails (here: the folder is gone) leaves the plan unsaved, so that closing and
// quitting still ask; a path chosen in the dialog stays the current file all the same.
TEST(QuickSave, AFailedWriteKeepsTheUnsavedMark) {
  Harness h;
  const json plan = h.newPlan("Show");
  // The parent folder is never created, so every write to this path fails.
  const fs::path gone = h.dir.path() / "gone" / "Show.cuvelo";
  // First the path is already the current file, then it is chosen in the dialog. Both ways must
  // end in the same state.
  for (const bool chosen_in_dialog : {false, true}) {
    h.ok("SetCurrentFilePath", {chosen_in_dialog ? "" : gone.string()});
    h.ok("MarkPlanAsModified", {plan});
    h.dialogs.script({{gone.string()}});
    const auto saved = h.call("QuickSave", {plan});
    EXPECT_FALSE(saved.ok) << chosen_in_dialog;
    EXPECT_NE(saved.error.find(gone.string()), std::string::npos) << saved.error;
    EXPECT_EQ(h.ok("HasUnsavedChanges"), true) << chosen_in_dialog;
    EXPECT_EQ(h.ok("GetCurrentFilePath"), gone.string()) << chosen_in_dialog;
  }
}

TEST(SavePlanToPath, CompletesChecksAndWritesWholeFiles) {
  Harness h;
  json plan = h.newPlan();
  // A date long past, so that the check after the save can tell a fresh value from one that was
  // merely kept.
  plan["header"]["modified"] = "2020-01-01T00:00:00Z";
  const fs::path base = h.dir.path() / "save";
  fs::create_directories(base);

  // The path has no extension; the file appears as abend.cuvelo.
  ASSERT_TRUE(h.call("SavePlanToPath", {plan, (base / "abend").string()}).ok);
  const auto written = plan::readPlanYaml(*platform::readWholeFile(base / "abend.cuvelo"));
  ASSERT_TRUE(written);
  EXPECT_NE(written->header.modified.toRfc3339(), "2020-01-01T00:00:00Z") << "set by the save";
  EXPECT_EQ(h.logged().back(), "PLAN_SAVE Plan saved: abend.cuvelo");

  // A question mark is allowed in Linux file names, but the save refuses it by a check of its own
  // and names the reason.
  const auto bad = h.call("SavePlanToPath", {plan, (base / "a?b").string()});
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("invalid file path: "), std::string::npos) << bad.error;
  EXPECT_NE(bad.error.find("forbidden character"), std::string::npos) << bad.error;

  // A write that cannot happen leaves the document as it was.
  const auto missing = h.call("SavePlanToPath", {plan, (base / "no" / "x.cuvelo").string()});
  EXPECT_FALSE(missing.ok);
  // The path is still that of the one successful save, so neither the refused name nor the failed
  // write has moved it.
  EXPECT_EQ(h.ok("GetCurrentFilePath"), (base / "abend.cuvelo").string());
}

// Plans named relative to the working directory, as on a command line: the current file path is
// absolute from then on, so Save As starts in the plan's folder.
TEST(CurrentFilePath, IsMadeAbsoluteWhereverItIsSet) {
  Harness h;
  const fs::path shows = h.dir.path() / "shows";
  h.file("shows/a.cuvelo", planText("A"));
  h.file("shows/b.cuvelo", planText("B"));
  fs::create_directories(h.dir.path() / "out");
  const fs::path before = fs::current_path();
  // The working directory belongs to the whole process. It is put back at the end because this
  // folder is deleted with the harness and later tests would be left in a folder that is gone.
  fs::current_path(h.dir.path());
  const json plan = h.newPlan();
  h.ok("LoadPlanFromPath", {"shows/a.cuvelo"});
  // The dialog is cancelled; only the folder it would start in matters here.
  h.dialogs.script({{""}});
  h.ok("ShowSaveDialog", {"A"});
  EXPECT_EQ(h.dialogs.fileDialogs().back().default_directory, shows.string());

  struct Case {
    const char* op;
    json args;
    std::vector<ScriptedDialogs::Answer> answers;
    fs::path expected;
  };
  // The cases run one after another on the same document, so their order matters: QuickSave opens
  // a dialog only because the case before it has set the path back to "new". The second case also
  // shows that "." and ".." are resolved, so one file has one spelling.
  const std::vector<Case> cases = {
      {"LoadPlanFromPath", {"shows/a.cuvelo"}, {}, shows / "a.cuvelo"},
      {"OpenFileFromOS", {"./shows/../shows/b.cuvelo"}, {}, shows / "b.cuvelo"},
      {"SavePlanToPath", {plan, "out/c"}, {}, h.dir.path() / "out" / "c.cuvelo"},
      {"SetCurrentFilePath", {"out/d.cuvelo"}, {}, h.dir.path() / "out" / "d.cuvelo"},
      {"SetCurrentFilePath", {"new"}, {}, "new"},  // a no-file value stays one
      {"QuickSave", {plan}, {{"out/e.cuvelo"}}, h.dir.path() / "out" / "e.cuvelo"},
  };
  for (const auto& c : cases) {
    h.dialogs.script(c.answers);
    const auto r = h.call(c.op, c.args);
    EXPECT_TRUE(r.ok) << c.op << ": " << r.error;
    EXPECT_EQ(h.ok("GetCurrentFilePath"), c.expected.string()) << c.op;
  }
  fs::current_path(before);
}

// The mark the UI shows (set by "plan-modified"), HasUnsavedChanges and the close question agree.
TEST(UnsavedMark, HasUnsavedChangesAndTheCloseQuestionFollowIt) {
  Harness h;
  // The mark is set even without a plan, and the event carries no value.
  h.ok("MarkPlanAsModified");  // no plan handed over, none held
  EXPECT_EQ(h.takeEvents(), std::vector<std::string>{"plan-modified"});
  EXPECT_EQ(h.ok("HasUnsavedChanges"), true);
  const json plan = {{"name", "Nur in der Oberfläche"}};
  // The first "Nein" declines to save, the second declines to throw the changes away, so the plan
  // stays open.
  h.dialogs.script({{"Nein"}, {"Nein"}});
  EXPECT_EQ(h.ok("ClosePlan", {plan}), false) << "asked, and kept";
  EXPECT_EQ(h.dialogs.shown().size(), 2u);
  // True from onBeforeClose keeps the window open; false lets it close.
  EXPECT_FALSE(h.app.onBeforeClose()) << "no plan held: nothing the quit question could save";

  // The second question asks whether to close without saving, so "Ja" here discards the changes
  // and clears the mark.
  h.dialogs.script({{"Nein"}, {"Ja"}});
  EXPECT_EQ(h.ok("ClosePlan", {plan}), true);
  EXPECT_EQ(h.ok("HasUnsavedChanges"), false);
}

struct CloseCase {
  const char* name;
  // Whether the plan is marked as modified before it is closed.
  bool unsaved;
  std::vector<ScriptedDialogs::Answer> answers;
  bool closed;
  // Whether the page's changed description must be found in the file afterwards.
  bool saved;
  // The last log line expected; empty means that the last line must not be of the INFO category.
  const char* log_line;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

// "Ja" to the first question saves and closes, and "Nein" leads to the second. There "Ja" and "OK"
// both close without saving. Whatever else comes back, an empty answer, an unknown word or a
// dialog that fails, keeps the plan open, so no changes are lost through an unclear answer.
const CloseCase kCloseCases[] = {
    {"clean_closes_directly", false, {}, true, false, ""},
    {"escape_keeps", true, {{""}}, false, false, ""},
    {"ja_saves_and_closes", true, {{"Ja"}}, true, true, "INFO Plan saved and closed"},
    {"nein_nein_keeps", true, {{"Nein"}, {"Nein"}}, false, false, ""},
    {"nein_ja_closes_without_saving",
     true,
     {{"Nein"}, {"Ja"}},
     true,
     false,
     "INFO Plan closed without saving"},
    {"nein_ok_closes", true, {{"Nein"}, {"OK"}}, true, false, "INFO Plan closed without saving"},
    {"nein_other_keeps", true, {{"Nein"}, {"später"}}, false, false, ""},
    {"dialog_error_keeps", true, {{"", true}}, false, false, ""},
};

// The instances run as All/ClosePlan, so the suite does not collide with the plain ClosePlan test
// below.
class ClosePlan : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosePlan, FollowsTheAnswers) {
  const auto& c = GetParam();
  Harness h;
  const auto path = h.file("close/show.cuvelo", planText("Show"));
  json plan = h.ok("LoadPlanFromPath", {path.string()});
  // Changed in every case, also where nothing is marked, so a save that should not happen would
  // show up in the file.
  plan["description"] = "changed in the UI";
  if (c.unsaved) h.ok("MarkPlanAsModified", {plan});
  h.dialogs.script(c.answers);

  const auto r = h.call("ClosePlan", {plan});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.result, c.closed);
  const auto stored = plan::readPlanYaml(*platform::readWholeFile(path));
  EXPECT_EQ(stored->description == "changed in the UI", c.saved);
  // Closing clears the current file path; a plan that was kept still has it.
  EXPECT_EQ(h.ok("GetCurrentFilePath") == "", c.closed);
  const auto lines = h.logged();
  if (std::string(c.log_line).empty()) {
    EXPECT_TRUE(lines.empty() || !lines.back().starts_with("INFO")) << lines.back();
  } else {
    EXPECT_EQ(lines.back(), c.log_line);
  }
}

INSTANTIATE_TEST_SUITE_P(All, ClosePlan, ::testing::ValuesIn(kCloseCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ClosePlan, ShowsTheExactQuestionsAndRefusesWhileStayAwake) {
  Harness h;
  const json plan = h.newPlan();
  h.ok("MarkPlanAsModified", {plan});
  h.dialogs.script({{"Nein"}, {"Nein"}});
  EXPECT_EQ(h.ok("ClosePlan", {plan}), false);
  // From here the close is refused before any question. The three dialogs counted below are two
  // questions and one warning.
  h.app.setStayAwakeActive(true);
  EXPECT_EQ(h.ok("ClosePlan", {plan}), false);
  const auto shown = h.dialogs.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "Ungespeicherte Änderungen");
  EXPECT_EQ(shown[0].message, "Möchten Sie die Änderungen speichern?");
  EXPECT_EQ(shown[1].title, "Ohne Speichern schließen?");
  EXPECT_EQ(shown[1].message,
            "Alle Änderungen gehen verloren.\nWirklich ohne Speichern schließen?");
  // Pressing Enter without reading must not throw the changes away.
  EXPECT_EQ(shown[1].default_button, "Nein");
  EXPECT_EQ(shown[2].title, "Cannot Close Plan");
  EXPECT_EQ(shown[2].kind, platform::DialogKind::Warning);
}

TEST(StayAwake, RefusesSwitchingPlans) {
  Harness h;
  const auto path = h.file("sa/show.cuvelo", planText("S"));
  h.app.setStayAwakeActive(true);
  const struct {
    const char* op;
    json args;
    const char* error;
  } cases[] = {
      {"CreateNewPlan", {"x"}, "cannot create plan while stay awake is active"},
      {"LoadPlanFromPath", {path.string()}, "cannot load plan while stay awake is active"},
      {"ShowOpenDialog", json::array(), "cannot open file while stay awake is active"},
      {"OpenFileFromOS", {path.string()}, "cannot open file while stay awake is active"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.call(c.op, c.args).error, c.error) << c.op;
  // Closing answers false and not an error, because its refusal has an empty error text.
  EXPECT_EQ(h.ok("ClosePlan", {json::object()}), false);
  // One warning for each of the four cases and one for ClosePlan.
  EXPECT_EQ(h.dialogs.shown().size(), 5u);
  // ShowOpenDialog is refused before the file dialog opens, not after a file has been chosen.
  EXPECT_TRUE(h.dialogs.fileDialogs().empty());
}

TEST(OpenFileFromOS, ChecksTheExtensionThenOpensAndAnnouncesThePlan) {
  Harness h;
  const auto upper = h.file("os/show.CUVELO", planText("Upper"));
  // The extension is compared with its case: the content is a valid plan, yet ".CUVELO" is
  // refused.
  EXPECT_EQ(h.call("OpenFileFromOS", {upper.string()}).error, "unsupported file type");
  const auto path = h.file("os/show.cuvelo", planText("Vom System"));
  ASSERT_TRUE(h.call("OpenFileFromOS", {path.string()}).ok);
  // Events may still arrive after the reply; the wait lets them in before the list is taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto events = h.takeEvents();
  // Stops here when there are too few events, since size() - 2 would wrap around.
  ASSERT_GE(events.size(), 2u);
  EXPECT_TRUE(events[events.size() - 2].starts_with("file-opened {"));
  EXPECT_NE(events[events.size() - 2].find("\"Vom System\""), std::string::npos);
  EXPECT_EQ(events.back(), "current-file-changed \"" + path.string() + "\"");
}

TEST(Quit, SavesThePlanTheUiHandedOver) {
  Harness h;
  const auto path = h.file("quit/show.cuvelo", planText("Show"));
  json plan = h.ok("LoadPlanFromPath", {path.string()});
  json cue = {{"live_grafik", "Neuer Beitrag"}, {"laenge", "02:00"}};
  plan = h.ok("AddCue", {plan, cue});
  EXPECT_EQ(h.logged().back(), "CUE_ADD Cue added: Neuer Beitrag");
  // This edit exists only in the page's copy until MarkPlanAsModified hands it over. Quitting
  // takes no plan as an argument, so it can save only what was handed over last.
  plan["header"]["sendung"] = "Edited in the header";
  h.ok("MarkPlanAsModified", {plan});

  h.dialogs.script({{"Ja"}});
  EXPECT_FALSE(h.app.onBeforeClose()) << "the window may close";
  const auto stored = plan::readPlanYaml(*platform::readWholeFile(path));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->header.sendung, "Edited in the header");
  // The cue c1 from the file and the one added above.
  ASSERT_EQ(stored->cues.size(), 2u);
  EXPECT_EQ(stored->cues[1].live_grafik, "Neuer Beitrag");
}

// Four cues of one ID, as hand edits and copies between files leave them: each gets its own
// ID on load (the first keeps it), so editing the third changes the third only and the next
// save keeps all four.
TEST(CueOperations, CuesSharingAnIdAreToldApartOnLoad) {
  Harness h;
  // New IDs contain the clock's seconds, so the clock is fixed to make them predictable.
  h.clock.set(platform::Clock::WallTime(std::chrono::seconds(1766404800)));
  std::string text = "name: Dups\ncues:\n";
  for (int i = 0; i < 4; ++i) {
    text += "    - id: same\n      live_grafik: Dup " + std::to_string(i) + "\n";
  }
  // This ID is the first that would be handed out at this second. It stands after the duplicates
  // in the file, so the loader has to know all IDs before it makes new ones.
  text += "    - id: cue_1766404800_1\n      live_grafik: Taken\n";
  const auto path = h.file("shows/dups.cuvelo", text);
  // The first cue keeps "same". The next three would get the numbers 1, 2 and 3, but 1 is taken by
  // the last cue, so they get 2, 3 and 4.
  const std::vector<std::string> ids = {"same", "cue_1766404800_2", "cue_1766404800_3",
                                        "cue_1766404800_4", "cue_1766404800_1"};
  json plan;
  for (const char* op : {"LoadPlanForAppend", "LoadPlanFromPath"}) {
    plan = h.ok(op, {path.string()});
    std::vector<std::string> got;
    for (const auto& cue : plan["cues"]) got.push_back(cue["id"]);
    EXPECT_EQ(got, ids) << op;
  }
  const auto log = h.logged();
  // One line for each of the two loads; three of the four cues had to change their ID.
  EXPECT_EQ(
      std::count(log.begin(), log.end(),
                 "PLAN_LOAD dups.cuvelo: 3 cue(s) had the ID of an earlier cue and got new IDs"),
      2);

  json third = plan["cues"][2];
  third["live_grafik"] = "Dup 2 edited";
  // The cue is looked up by its ID. With four equal IDs the edit could not tell the third from the
  // first.
  plan = h.ok("UpdateCue", {plan, ids[2], third});
  ASSERT_TRUE(h.call("QuickSave", {plan}).ok);
  const auto saved = plan::readPlanYaml(*platform::readWholeFile(path));
  ASSERT_TRUE(saved);
  std::vector<std::string> names;
  for (const auto& cue : saved->cues) names.push_back(cue.live_grafik);
  EXPECT_EQ(names, (std::vector<std::string>{"Dup 0", "Dup 1", "Dup 2 edited", "Dup 3", "Taken"}));
  EXPECT_EQ(saved->cues[2].id, ids[2]);
}

TEST(CueOperations, MarkTheDocumentAndLogAsTheyChangeIt) {
  Harness h;
  json plan = h.newPlan();
  h.takeEvents();
  plan = h.ok("AddCue", {plan, {{"live_grafik", "A"}, {"laenge", "01:00"}}});
  plan = h.ok("AddCue", {plan, {{"live_grafik", "B"}, {"laenge", "01:00"}}});
  const std::string first = plan["cues"][0]["id"];
  plan = h.ok("UpdateCue", {plan, first, {{"live_grafik", "A2"}, {"aufzeichnung", true}}});
  // The value sent with the update does not come back in the plan.
  EXPECT_FALSE(plan["cues"][0].contains("aufzeichnung"));
  // B moves in front of A2, so the deletion after it has to find its cue by ID and not by its old
  // place.
  plan = h.ok("ReorderCues", {plan, 1, 0});
  plan = h.ok("DeleteCue", {plan, first});
  EXPECT_EQ(plan["cues"].size(), 1u);
  EXPECT_EQ(h.call("DeleteCue", {plan, "nope"}).error, "cue not found");
  EXPECT_NE(h.call("AddCue", {plan, {{"pos", "3"}}}).error.find("expected an integer"),
            std::string::npos);

  int modified = 0;
  for (const auto& e : h.takeEvents()) modified += e == "plan-modified" ? 1 : 0;
  // Two additions, one update, one reordering and one deletion. The two refused calls after them
  // must not send the event.
  EXPECT_EQ(modified, 5);
  EXPECT_EQ(h.ok("HasUnsavedChanges"), true);
  // The deletion logs the name the cue had last, A2. Reordering marks the plan but writes no line.
  EXPECT_EQ(h.logged(),
            (std::vector<std::string>{"PLAN_CREATE New plan created: Abendshow",
                                      "CUE_ADD Cue added: A", "CUE_ADD Cue added: B",
                                      "CUE_UPDATE Cue updated: A2", "CUE_DELETE Cue deleted: A2"}));
}

// What the director chose for a cue and its commands comes back from every operation and from
// the file: a length set by hand, a command opted out of the audio settings (not the same as
// one that follows them, which has no record), an own fade without a duration, a transport
// group's buttons.
TEST(CueOperations, KeepTheDirectorsChoicesThroughEveryOperationAndTheFile) {
  Harness h;
  json plan = h.newPlan();
  plan =
      h.ok("AddCue",
           {plan, {{"live_grafik", "Interview"}, {"laenge", "20:00"}, {"manualDuration", true}}});
  plan = h.ok("AddCue", {plan, {{"live_grafik", "Other"}, {"laenge", "01:00"}}});
  const std::string id = plan["cues"][0]["id"];
  // One command for each choice: "cut" switches both audio settings off, "own" has its own fade
  // with a volume and no duration, "follows" has no record at all, and "play" belongs to a
  // transport group.
  const json commands = json::parse(R"([
    {"id": "cut", "vmixCommand": "Cut", "vmixInput": "cam",
     "audioFade": {"enabled": false}, "audioBus": {"enabled": false}},
    {"id": "own", "vmixCommand": "Fade", "vmixInput": "clip",
     "audioFade": {"enabled": true, "volume": 80}, "audioBus": {"enabled": true, "value": "B"}},
    {"id": "follows", "vmixCommand": "Cut", "vmixInput": "clip"},
    {"id": "play", "vmixCommand": "Play", "vmixInput": "clip", "isMultiTransport": true}
  ])");
  json cue = plan["cues"][0];
  cue["vmixCommands"] = commands;
  // Finds the cue by its title, because reordering and deleting change its index. The trace names
  // the operation, since the same checks run after each of them.
  const auto check = [&](const json& p, const std::string& where) {
    SCOPED_TRACE(where);
    const auto it = std::find_if(p["cues"].begin(), p["cues"].end(),
                                 [](const json& c) { return c["live_grafik"] == "Interview"; });
    ASSERT_NE(it, p["cues"].end());
    EXPECT_EQ((*it)["manualDuration"], true);
    EXPECT_EQ((*it)["laenge"], "20:00");
    const json& stored = (*it)["vmixCommands"];
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0]["audioFade"], json::parse(R"({"enabled": false})"));
    EXPECT_EQ(stored[0]["audioBus"], json::parse(R"({"enabled": false})"));
    EXPECT_EQ(stored[1]["audioFade"], json::parse(R"({"enabled": true, "volume": 80})"));
    EXPECT_EQ(stored[1]["audioBus"], json::parse(R"({"enabled": true, "value": "B"})"));
    // The key must be missing. A record with enabled set to false would turn "follows the
    // settings" into "switched off".
    EXPECT_FALSE(stored[2].contains("audioFade"));
    EXPECT_FALSE(stored[2].contains("audioBus"));
    EXPECT_FALSE(stored[2].contains("isMultiTransport"));
    EXPECT_EQ(stored[3]["isMultiTransport"], true);
    const auto other = std::find_if(p["cues"].begin(), p["cues"].end(),
                                    [](const json& c) { return c["live_grafik"] == "Other"; });
    // The other cue is gone after DeleteCue, so it is checked only while it exists. Its length was
    // not set by hand, so it must not pick up the flag.
    if (other != p["cues"].end()) {
      EXPECT_FALSE(other->contains("manualDuration"));
    }
  };

  plan = h.ok("UpdateCue", {plan, id, cue});
  check(plan, "UpdateCue");
  plan = h.ok("ReorderCues", {plan, 1, 0});
  check(plan, "ReorderCues");
  check(h.ok("RecalculateTimeline", {plan}), "RecalculateTimeline");
  const fs::path path = h.dir.path() / "choices.cuvelo";
  ASSERT_TRUE(h.call("SavePlanToPath", {plan, path.string()}).ok);
  const std::string text = *platform::readWholeFile(path);
  EXPECT_NE(text.find("manualDuration: true"), std::string::npos) << text;
  check(h.ok("LoadPlanFromPath", {path.string()}), "LoadPlanFromPath");
  check(h.ok("LoadPlanForAppend", {path.string()}), "LoadPlanForAppend");
  // The plans folder does not exist yet, and DuplicatePlan writes into it.
  fs::create_directories(h.dir.path() / "plans");
  h.ok("DuplicatePlan", {plan, "Choices"});
  check(h.ok("LoadPlan", {"Choices.yaml"}), "DuplicatePlan");
  // After the reordering above the first cue is "Other", so this deletes the neighbour and leaves
  // the cue that check looks for.
  check(h.ok("DeleteCue", {plan, plan["cues"][0]["id"]}), "DeleteCue");
}

TEST(PlansFolder, KeepsFileNamesInsideIt) {
  Harness h;
  fs::create_directories(h.dir.path() / "plans");
  const json plan = h.newPlan("Zweite Show!");
  // Names that would leave the folder, go into a subfolder or name no file at all. Saving and
  // loading must both refuse them.
  for (const char* name : {"../escape.yaml", "a/b.yaml", "..", ""}) {
    EXPECT_NE(h.call("SavePlan", {plan, name}).error.find("invalid plan file name"),
              std::string::npos)
        << name;
    EXPECT_FALSE(h.call("LoadPlan", {name}).ok) << name;
  }
  // This is where "../escape.yaml" would have landed, one level above the plans folder.
  EXPECT_FALSE(fs::exists(h.dir.path() / "escape.yaml"));

  const json copy = h.ok("DuplicatePlan", {plan, "Zweite Show!"});
  EXPECT_EQ(copy["name"], "Zweite Show!");
  // The file name is made from the plan's name: the blank becomes an underscore and the
  // exclamation mark is dropped, while the name inside the file stays as typed. The single entry
  // also shows that no refused save left a file.
  EXPECT_EQ(h.ok("ListPlans"), json::array({"Zweite_Show.yaml"}));
  EXPECT_EQ(h.ok("LoadPlan", {"Zweite_Show.yaml"})["name"], "Zweite Show!");
}

// File names need not be UTF-8 on Linux; the list goes to the page as JSON.
TEST(PlansFolder, ListsNamesThatAreNotUtf8WithReplacement) {
  Harness h;
  h.file("plans/Sendung\xe9.yaml", planText("S"));
  h.file("plans/ok.yaml", planText("O"));
  json names = h.ok("ListPlans");
  // The order of a directory listing is not fixed. Sorted by bytes, the capital S comes before the
  // small o.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, json::array({"Sendung\xef\xbf\xbd.yaml", "ok.yaml"}));
}

TEST(Logo, UploadChecksTheFileAndLogs) {
  Harness h;
  // The tag is in capitals to show that its case does not matter; the text is returned unchanged.
  const auto svg = h.file("logo/ok.svg", "<SVG viewBox=\"0 0 4 2\"><rect/></SVG>");
  const auto text = h.file("logo/notes.svg", "just text");
  h.dialogs.script({{svg.string()}, {text.string()}, {""}});
  EXPECT_EQ(h.ok("UploadLogoSVG"), "<SVG viewBox=\"0 0 4 2\"><rect/></SVG>");
  // The extension alone does not make it an SVG; the content is looked at.
  EXPECT_EQ(h.call("UploadLogoSVG").error, "invalid SVG file");
  // A cancelled dialog gives an empty text and no error.
  EXPECT_EQ(h.ok("UploadLogoSVG"), "");
  EXPECT_EQ(h.dialogs.fileDialogs()[0].title, "Select SVG Logo");
  // The refused file is logged as read, with its 9 bytes, but not as uploaded. The cancelled
  // dialog leaves no line.
  EXPECT_EQ(h.logged(),
            (std::vector<std::string>{"LOGO_UPLOAD Read SVG file: ok.svg (36 bytes)",
                                      "LOGO_UPLOAD Custom logo uploaded successfully: ok.svg",
                                      "LOGO_UPLOAD Read SVG file: notes.svg (9 bytes)"}));
  // Without a viewBox attribute the box is made from width and height, so 400 by 200 gives "0 0
  // 400 200". The content is what stands inside the svg element, without the element itself.
  EXPECT_EQ(h.ok("ProcessLogoForExport", {"<svg width=\"400\" height=\"200\"><g/></svg>"}),
            json::parse(R"({"viewBox":"0 0 400 200","content":"<g/>"})"));
}

}  // namespace
}  // namespace cuvelo::app
