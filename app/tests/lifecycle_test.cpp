/*
 * Drives the whole application through a fake shell, scripted dialogs and temporary folders, and
 * checks what it does at start-up, on close, on a second start and at shutdown. A test sets up
 * state through bridge operations, triggers one lifecycle call and then compares three traces: the
 * dialogs shown, the session log and the printed output. Log checks count from a mark, so set-up
 * that logs must come before it. File opening is seen through a printed line that may arrive late,
 * so those checks poll with a time limit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "app/diagnostics.h"
#include "app/dialog_texts.h"
#include "app/tests/app_harness.h"
#include "tests/support/fakes.h"

namespace cuvelo::app {
namespace {

using bridge::json;
using cuvelo::testing::ScriptedDialogs;
using Answer = ScriptedDialogs::Answer;

// Adds the log mark, the plan set-up and the polling to the shared harness. A test that calls
// app.onStartup() itself leaves the mark at 0, so logged() then also returns the start-up lines.
struct Harness : testing::AppHarness {
  // Starts the application and remembers where the session log ends now.
  void start() {
    // Start-up writes lines of its own, so the mark must follow it, or logged() would report them
    // as the test's result.
    app.onStartup();
    markLog();
  }
  void markLog() {
    // The path is read afresh here and kept, so the log can still be read after a shutdown has
    // closed it.
    session_log_ = logging().logPaths()["current"];
    mark_ = sessionLines().size();
  }
  // The session log's lines since the mark, as "CATEGORY message"; the documents' own
  // PLAN_ lines left out.
  std::vector<std::string> logged() {
    // The entire file is read again on each call, which picks up lines written since the last one.
    const auto all = sessionLines();
    std::vector<std::string> lines;
    // The min keeps the start index inside the list: with a mark of 5 and only 3 lines, the loop
    // starts at 3 and the result is empty.
    for (size_t i = std::min(mark_, all.size()); i < all.size(); ++i) {
      if (!all[i].starts_with("PLAN_")) lines.push_back(all[i]);
    }
    return lines;
  }

  // A new plan, held with changes that are not on disk, whose file is show.cuvelo in the
  // temporary folder, or a file in a "folder" that is a plain file when the save must fail.
  void holdUnsavedPlan(bool save_fails) {
    // The result identifies the new plan and is passed on below to mark that same plan as
    // modified.
    const json plan = ok("CreateNewPlan", {"Abendshow"});
    save_target_ = dir.path() / "show.cuvelo";
    if (save_fails) {
      // A plain file named "blocked" cannot contain other files, so writing blocked/show.cuvelo
      // fails without any change to permissions.
      std::ofstream(dir.path() / "blocked") << "x";
      save_target_ = dir.path() / "blocked" / "show.cuvelo";
    }
    ok("SetCurrentFilePath", {save_target_.string()});
    // Without this mark the plan would count as unchanged, and closing would ask no question.
    ok("MarkPlanAsModified", {plan});
  }
  // False as long as holdUnsavedPlan() has not run, because the target is still empty. A path
  // below the plain file "blocked" does not exist either, so a failed save also gives false.
  bool saved() const { return !save_target_.empty() && std::filesystem::exists(save_target_); }

  // A plan file in the temporary folder.
  std::string planFile(const std::string& name) {
    const auto path = dir.path() / name;
    // The name may carry a folder, as in "plans/show.cuvelo", and an output stream does not create
    // missing folders.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "name: " << name << "\ncues: []\n";
    return path.string();
  }

  // The files the lifecycle handed to the documents, in order; waits up to two seconds for
  // `count` of them.
  std::vector<std::string> opened(size_t count) {
    // What follows the prefix is taken as the path: "Opening file from OS: /p/x.cuvelo" yields
    // "/p/x.cuvelo".
    static const std::string kPrefix = "Opening file from OS: ";
    std::vector<std::string> files;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      // Each round parses the complete output again, so the finds of the previous round must go,
      // or they would be counted twice.
      files.clear();
      std::istringstream lines(printed());
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(kPrefix)) files.push_back(line.substr(kPrefix.size()));
      }
      // A count of 0 returns after the first look without waiting. The list can hold more than
      // `count` entries, and on a time-out fewer, so callers compare the contents or the size
      // themselves.
      if (files.size() >= count || std::chrono::steady_clock::now() >= deadline) return files;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string printed() {
    // Loading goes on in the background and may print while a test polls, so the text is copied
    // under the same lock.
    std::lock_guard lock(printMutex());
    return out.str();
  }

 private:
  std::vector<std::string> sessionLines() {
    // Covers tests that never called markLog(): the path is looked up on first use, after their
    // own start-up has opened the log.
    if (session_log_.empty()) session_log_ = logging().logPaths()["current"];
    return cuvelo::testing::sessionLogEntries(session_log_);
  }
  // Where the held plan would be saved; set by holdUnsavedPlan().
  std::filesystem::path save_target_;
  std::string session_log_;
  // Number of session log lines to skip, counted before PLAN_ lines are filtered out.
  size_t mark_ = 0;
};

// One way to close the window: the state before it, the answers given and the outcome expected.
// save_fails has an effect only together with unsaved, since it merely chooses the path of the
// held plan.
struct QuitCase {
  const char* name;
  bool stay_awake;
  bool unsaved;
  // Used up in the order the questions appear. The Stay Awake warning needs no answer, so its
  // cases show one dialog with an empty list.
  std::vector<Answer> answers;
  bool save_fails;
  bool closes;
  int dialogs;  // how many dialogs were shown
  // Counts attempts, not files: a save that fails is also 1, and the test combines it with
  // save_fails to decide whether the file must exist.
  int saves;
  const char* log_line;  // "" when none
};
// GoogleTest finds this by argument type and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const QuitCase& c, std::ostream* os) {
  *os << c.name;
}

// The window's refused close and the browser's refused Quit write the same line.
constexpr const char* kQuitBlockLine =
    "VMIX [QUIT BLOCK] ⚠️ Quit blocked - Stay Awake is active";

// The first step saves only on a yes and moves on only on a no; other answers stay. The second
// step quits only on a yes or OK. Upper case and surrounding blanks do not matter, as " YES "
// shows. A failed save shows two dialogs, the question and then the error, and the program stays
// open.
const QuitCase kQuitCases[] = {
    {"no_changes_closes_at_once", false, false, {}, false, true, 0, 0, ""},
    {"stay_awake_blocks_even_unsaved", true, true, {}, false, false, 1, 0, kQuitBlockLine},
    {"stay_awake_blocks_clean_plan", true, false, {}, false, false, 1, 0, kQuitBlockLine},
    {"step1_escape_stays", false, true, {{""}}, false, false, 1, 0, ""},
    // Cancel is neither Yes nor No: the program keeps running and nothing else happens.
    {"step1_cancel_stays", false, true, {{"Abbrechen"}}, false, false, 1, 0, ""},
    {"step1_unknown_stays", false, true, {{"vielleicht"}}, false, false, 1, 0, ""},
    {"step1_blank_stays", false, true, {{"  "}}, false, false, 1, 0, ""},
    {"step1_dialog_error_stays", false, true, {{"", true}}, false, false, 1, 0, ""},
    {"step1_ja_saves_and_closes",
     false,
     true,
     {{"Ja"}},
     false,
     true,
     1,
     1,
     "INFO Plan saved before quit"},
    {"step1_yes_saves_and_closes",
     false,
     true,
     {{" YES "}},
     false,
     true,
     1,
     1,
     "INFO Plan saved before quit"},
    {"step1_save_fails_stays", false, true, {{"Ja"}}, true, false, 2, 1, ""},
    {"step2_ja_quits_without_saving",
     false,
     true,
     {{"Nein"}, {"Ja"}},
     false,
     true,
     2,
     0,
     "INFO App quit without saving"},
    {"step2_yes",
     false,
     true,
     {{"No"}, {"yes"}},
     false,
     true,
     2,
     0,
     "INFO App quit without saving"},
    {"step2_ok", false, true, {{"No"}, {"OK"}}, false, true, 2, 0, "INFO App quit without saving"},
    {"step2_nein_stays", false, true, {{"Nein"}, {"Nein"}}, false, false, 2, 0, ""},
    {"step2_no_stays", false, true, {{"Nein"}, {"no"}}, false, false, 2, 0, ""},
    {"step2_empty_stays", false, true, {{"Nein"}, {""}}, false, false, 2, 0, ""},
    {"step2_error_stays", false, true, {{"Nein"}, {"", true}}, false, false, 2, 0, ""},
    {"step2_other_stays", false, true, {{"Nein"}, {"vielleicht"}}, false, false, 2, 0, ""},
};

class Quit : public ::testing::TestWithParam<QuitCase> {};

// Runs once per row of kQuitCases with a new harness, so no flag, plan or dialog carries over from
// one case to the next.
TEST_P(Quit, FollowsTheAnswers) {
  const auto& c = GetParam();
  Harness h;
  h.start();
  if (c.unsaved) h.holdUnsavedPlan(c.save_fails);
  if (c.stay_awake) h.app.setStayAwakeActive(true);
  // Switching Stay Awake on writes a log line itself, so the mark is moved past the set-up;
  // otherwise the cases that expect an empty log or a single line would fail.
  h.markLog();
  h.dialogs.script(c.answers);

  // onBeforeClose() returns true to keep the window open, hence the negation.
  EXPECT_EQ(h.app.onBeforeClose(), !c.closes);
  const auto shown = h.dialogs.shown();
  EXPECT_EQ(static_cast<int>(shown.size()), c.dialogs);
  // A failed save shows its error (counted in the dialogs); a save that worked left the file.
  EXPECT_EQ(h.saved(), c.saves == 1 && !c.save_fails);
  const auto logged = h.logged();
  if (std::string(c.log_line).empty()) {
    // The streamed text is evaluated only when the check fails, and then the list has at least one
    // entry, so front() is valid.
    EXPECT_TRUE(logged.empty()) << logged.front();
  } else {
    // Compares the entire list, so an extra line fails as well as a wrong one.
    EXPECT_EQ(logged, std::vector<std::string>{c.log_line});
  }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, Quit, ::testing::ValuesIn(kQuitCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Three closes on one harness give five dialogs: question and save error, then both questions,
// then the Stay Awake warning. The second close asks again because the failed save left the plan
// modified.
TEST(QuitDialogs, ShowTheExactTexts) {
  Harness h;
  h.start();
  h.holdUnsavedPlan(true);
  h.dialogs.script({{"Ja"}});
  h.app.onBeforeClose();
  h.dialogs.script({{"Nein"}, {"Nein"}});
  h.app.onBeforeClose();
  h.app.setStayAwakeActive(true);
  h.app.onBeforeClose();
  const auto shown = h.dialogs.shown();
  // Must stop the test on a mismatch, because the loop below uses the same index for the five
  // expected rows.
  ASSERT_EQ(shown.size(), 5u);
  using platform::DialogKind;
  // The error row has an empty message because its text depends on the failed save; the loop
  // checks only its beginning and end.
  const struct {
    DialogKind kind;
    const char *title, *message, *def, *cancel;
  } want[] = {
      {DialogKind::Question, "Ungespeicherte Änderungen", "Möchten Sie vor dem Beenden speichern?",
       "Ja", "Abbrechen"},
      {DialogKind::Error, "Fehler beim Speichern", "", "", ""},
      {DialogKind::Question, "Ungespeicherte Änderungen", "Möchten Sie vor dem Beenden speichern?",
       "Ja", "Abbrechen"},
      {DialogKind::Question, "Ohne Speichern beenden?",
       "Alle Änderungen gehen verloren.\nWirklich beenden?", "Nein", "Nein"},
      {DialogKind::Warning, "Cannot Quit",
       "Cannot quit while Stay Awake is active.\n\nPlease disable the Stay Awake button (☕) in "
       "the timeline first.",
       "", ""},
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].kind, want[i].kind);
    EXPECT_EQ(shown[i].title, want[i].title);
    if (i == 1) {
      // The save's own error between the fixed texts.
      EXPECT_TRUE(shown[i].message.starts_with("Konnte nicht speichern: ")) << shown[i].message;
      EXPECT_TRUE(shown[i].message.ends_with("\nApp bleibt offen.")) << shown[i].message;
    } else {
      EXPECT_EQ(shown[i].message, want[i].message);
    }
    EXPECT_EQ(shown[i].default_button, want[i].def);
    EXPECT_EQ(shown[i].cancel_button, want[i].cancel);
  }
}

// The program's own questions and the save dialog speak the UI language of the settings; the
// German ones are the program's original texts.
struct LanguageCase {
  const char* language;
  const char* save_as;
  const char* unsaved_title;
  const char* save_before_quit;
  const char* save_before_close;
  const char* quit_title;
  const char* quit_message;
  const char* close_title;
  const char* close_message;
  // The order is yes, no, cancel, and the test picks by position: [2] is cancel here, and [1] is
  // no in `buttons`. A language added to the table must keep it.
  std::vector<std::string> quit_buttons;
  std::vector<std::string> buttons;
};

const LanguageCase kLanguageCases[] = {
    {"DE",
     "Cuvelo speichern unter...",
     "Ungespeicherte Änderungen",
     "Möchten Sie vor dem Beenden speichern?",
     "Möchten Sie die Änderungen speichern?",
     "Ohne Speichern beenden?",
     "Alle Änderungen gehen verloren.\nWirklich beenden?",
     "Ohne Speichern schließen?",
     "Alle Änderungen gehen verloren.\nWirklich ohne Speichern schließen?",
     {"Ja", "Nein", "Abbrechen"},
     {"Ja", "Nein"}},
    {"EN",
     "Save Cuvelo as...",
     "Unsaved changes",
     "Do you want to save before quitting?",
     "Do you want to save the changes?",
     "Quit without saving?",
     "All changes will be lost.\nReally quit?",
     "Close without saving?",
     "All changes will be lost.\nReally close without saving?",
     {"Yes", "No", "Cancel"},
     {"Yes", "No"}},
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.language;
}

// Shares its name with the plain test further down; the table-driven runs are listed under the
// prefix "All/".
class DialogLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DialogLanguage, QuestionsAndTheSaveDialogSpeakTheUiLanguage) {
  const auto& c = GetParam();
  Harness h;
  h.start();
  // The language is changed after start-up, so the texts must follow the current settings when a
  // dialog is shown.
  h.configure([&](Config& settings) { settings.language = c.language; });
  // The save would work here, so the later check that no file exists shows that No really skipped
  // it.
  h.holdUnsavedPlan(false);
  const std::string cancel = c.quit_buttons[2];
  const std::string no = c.buttons[1];
  // Quit: Cancel keeps the program running and asks nothing more; No leads to the second step.
  h.dialogs.script({{cancel}});
  EXPECT_TRUE(h.app.onBeforeClose());
  // The first No answers the question about saving, the second refuses to quit without saving, so
  // the program stays open with its changes.
  h.dialogs.script({{no}, {no}});
  EXPECT_TRUE(h.app.onBeforeClose());
  EXPECT_FALSE(h.saved());
  // Close: the two-step question of the plan.
  const json plan = h.ok("CreateNewPlan", {"Abendshow"});
  h.ok("MarkPlanAsModified", {plan});
  h.dialogs.script({{no}, {no}});
  // False means the plan was not closed: the second No withdrew the request.
  EXPECT_EQ(h.ok("ClosePlan", {plan}), false);
  // The save dialog.
  h.dialogs.script({{""}});
  h.ok("ShowSaveDialog", {"Show"});
  ASSERT_FALSE(h.dialogs.fileDialogs().empty());
  EXPECT_EQ(h.dialogs.fileDialogs().back().title, c.save_as);

  const auto shown = h.dialogs.shown();
  ASSERT_EQ(shown.size(), 5u);
  // The first step preselects yes and the second no, so confirming both defaults never discards
  // changes. Only the quit question offers Cancel; the other questions have two buttons.
  const struct {
    const char *title, *message;
    std::string def;
    std::vector<std::string> buttons;
  } want[] = {
      {c.unsaved_title, c.save_before_quit, c.quit_buttons[0], c.quit_buttons},
      {c.unsaved_title, c.save_before_quit, c.quit_buttons[0], c.quit_buttons},
      {c.quit_title, c.quit_message, no, c.buttons},
      {c.unsaved_title, c.save_before_close, c.buttons[0], c.buttons},
      {c.close_title, c.close_message, no, c.buttons},
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].kind, platform::DialogKind::Question);
    EXPECT_EQ(shown[i].title, want[i].title);
    EXPECT_EQ(shown[i].message, want[i].message);
    EXPECT_EQ(shown[i].default_button, want[i].def);
    // Compares the complete button list in order, so a missing or additional button is noticed,
    // not just a wrong label.
    EXPECT_EQ(platform::questionButtons(shown[i]), want[i].buttons);
  }
}

INSTANTIATE_TEST_SUITE_P(All, DialogLanguage, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& i) { return std::string(i.param.language); });

TEST(DialogLanguage, EveryUiLanguageHasItsOwnButtonsAndAnUnknownOneIsGerman) {
  const char* codes[] = {"EN", "DE", "ES", "PT", "FR", "IT", "NL", "FI", "SV", "DK",
                         "CZ", "SK", "HR", "HU", "RO", "EL", "KO", "JA", "ZH", "PL"};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    const DialogTexts& texts = dialogTexts(code);
    EXPECT_FALSE(texts.cancel.empty());
    EXPECT_NE(texts.yes, texts.no);
    EXPECT_TRUE(texts.save_as_title.find("Cuvelo") != std::string_view::npos);
    if (std::string_view(code) != "DE") {
      // Addresses are compared, not texts: a language that fell back to German would return the
      // very same entry.
      EXPECT_NE(&texts, &dialogTexts("DE"));
    }
  }
  EXPECT_EQ(&dialogTexts("xx"), &dialogTexts("DE"));
  // Lower case finds the same entry, so the spelling in the settings file does not matter.
  EXPECT_EQ(&dialogTexts("en"), &dialogTexts("EN"));
}

// Two accepted changes give exactly two log lines. The call with the text "yes" is refused and
// must not add a third.
TEST(StayAwake, OperationsSetAndReadTheFlagAndLogIt) {
  Harness h;
  h.start();
  EXPECT_EQ(h.bridge.callNow("GetStayAwakeActive", bridge::json::array()).result, false);
  EXPECT_TRUE(h.bridge.callNow("SetStayAwakeActive", bridge::json::array({true})).ok);
  EXPECT_EQ(h.bridge.callNow("GetStayAwakeActive", bridge::json::array()).result, true);
  EXPECT_TRUE(h.bridge.callNow("SetStayAwakeActive", bridge::json::array({false})).ok);
  EXPECT_FALSE(h.bridge.callNow("SetStayAwakeActive", bridge::json::array({"yes"})).ok);
  EXPECT_EQ(h.logged(), (std::vector<std::string>{"SYSTEM Stay Awake activated - quit blocked",
                                                  "SYSTEM Stay Awake deactivated - quit allowed"}));
  EXPECT_NE(h.printed().find("🔒 Stay Awake: ACTIVATED - Quit is now blocked"), std::string::npos);
}

// The guard both answers and shows the warning, so a caller needs only the return value. It works
// without start-up, as the harness is not started here.
TEST(StayAwake, GuardsShowTheirWarningOnlyWhileActive) {
  Harness h;
  EXPECT_FALSE(h.app.blockedByStayAwake(StayAwakeGuard::LoadPlan));
  EXPECT_TRUE(h.dialogs.shown().empty());
  h.app.setStayAwakeActive(true);
  EXPECT_TRUE(h.app.blockedByStayAwake(StayAwakeGuard::LoadPlan));
  ASSERT_EQ(h.dialogs.shown().size(), 1u);
  EXPECT_EQ(h.dialogs.shown()[0].kind, platform::DialogKind::Warning);
  EXPECT_EQ(h.dialogs.shown()[0].title, "Cannot Load Plan");
  EXPECT_STREQ(stayAwakeRefusal(StayAwakeGuard::LoadPlan).error,
               "cannot load plan while stay awake is active");
  EXPECT_STREQ(stayAwakeRefusal(StayAwakeGuard::OpenFile).error,
               "cannot open file while stay awake is active");
  EXPECT_STREQ(stayAwakeRefusal(StayAwakeGuard::CreatePlan).error,
               "cannot create plan while stay awake is active");
  // EXPECT_STREQ tells a null pointer from "", so this guard must supply an empty string and not
  // null.
  EXPECT_STREQ(stayAwakeRefusal(StayAwakeGuard::ClosePlan).error, "");
}

TEST(Startup, CreatesFoldersAndOpensTheStartupFileAfterDomReady) {
  Harness h;
  const std::string show = h.planFile("plans/show.cuvelo");
  // Only remembers the path; it must be set before start-up and is opened once the page reports
  // that it is ready.
  h.app.setStartupFile(show);
  h.app.onStartup();
  EXPECT_TRUE(std::filesystem::is_directory(h.folders.documents() / "Cuvelo" / "config"));
  EXPECT_TRUE(std::filesystem::is_directory(h.folders.documents() / "Cuvelo" / "mock"));
  // Gives a premature opening time to print its line, since opened(0) looks once and does not
  // wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(h.opened(0).empty()) << "opened before the page was ready";
  h.bridge.events().deliverFromUi("dom-ready");
  EXPECT_EQ(h.opened(1), std::vector<std::string>{show});
  // The line is printed before the plan is read; the document follows once the load is done.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (h.app.documents().currentFilePath() != show && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(h.app.documents().currentFilePath(), show);
  // A second dom-ready (page reload) opens nothing again.
  h.bridge.events().deliverFromUi("dom-ready");
  h.bridge.events().drain();
  // opened(1) returns as soon as it sees the first opening, so only this pause lets a late second
  // one show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(h.opened(1).size(), 1u);
}

TEST(Startup, OpensTheLogsWritesTheDefaultsAndLogsTheVmixAddresses) {
  Harness h;
  // An entry left over from before start-up, so the empty command log checked below shows that
  // start-up clears it.
  h.app.logging().addCommandEntry("main", "Cut", "", true, "HTTP 200");
  h.app.onStartup();
  EXPECT_TRUE(h.app.logging().sessionOpen());
  EXPECT_TRUE(h.app.logging().playbackOpen());
  EXPECT_EQ(h.app.config().load(), defaultConfig());
  EXPECT_TRUE(h.app.logging().commandLog().empty());
  // No mark was set, so this is the session log from its first line, and the order of the three
  // entries is checked too.
  EXPECT_EQ(h.logged(),
            (std::vector<std::string>{
                "SYSTEM Cuvelo started successfully",
                // The default settings name this machine's vMix, on: its feed runs from start-up.
                "VMIX_ACTS ACTS subscription started: 127.0.0.1:8099",
                "CONFIG Loaded config - vMix Main: 127.0.0.1:8088, vMix Ads: 127.0.0.1:8088"}));
}

TEST(Startup, ContinuesWithoutLogs) {
  Harness h;
  // Files where the log folders belong.
  std::filesystem::create_directories(h.folders.localAppData().parent_path());
  std::ofstream(h.folders.localAppData()) << "x";
  // Both places are blocked, because one usable folder would be enough for the logs to open.
  std::ofstream(h.folders.temp()) << "x";
  h.app.onStartup();
  EXPECT_TRUE(h.app.started());
  EXPECT_FALSE(h.app.logging().sessionOpen());
  EXPECT_NE(h.printed().find("Warning: Failed to initialize logging: cannot create any log "
                             "directory: mkdir "),
            std::string::npos)
      << h.printed();
  // The settings live under the documents folder, which is not blocked, so they still load.
  EXPECT_EQ(h.app.config().load(), defaultConfig());
}

TEST(SecondStart, BringsTheWindowForwardAndOpensOnlyPlanFiles) {
  Harness h;
  // Comes before start-up, so it must neither restore the window nor open the file; the counts
  // below start from zero.
  h.app.onSecondStart({{"x.cuvelo"}, "/work"});
  EXPECT_EQ(h.shell.restores(), 0) << "reacted before start-up";

  h.app.onStartup();
  h.app.onDomReady();
  h.app.onDomReady();  // a page reload must not add a second listener
  std::vector<std::string> to_ui;
  // Added after start-up and both page loads, so it collects just the open-file events caused by
  // the calls that follow.
  h.bridge.events().addUiSink([&](const std::string& name, const bridge::EventBus::Value& v) {
    if (name == "open-file") to_ui.push_back(v->get<std::string>());
  });

  // Not a plan file by its ending: the window comes forward, but no event is sent.
  h.app.onSecondStart({{"a.yaml"}, "/work"});
  EXPECT_EQ(h.shell.restores(), 1);
  // The flag and the text file are passed over, and the first plan file wins, whatever the case of
  // its ending. It is joined to the working folder as "/work/shows/b.CUVELO"; "c.cuvelo" is
  // ignored.
  h.app.onSecondStart({{"--flag", "notes.txt", "shows/b.CUVELO", "c.cuvelo"}, "/work"});
  // An absolute path is kept as it is and not joined to "/work".
  h.app.onSecondStart({{"/abs/d.cuvelo"}, "/work"});
  EXPECT_EQ(h.shell.restores(), 3);
  EXPECT_EQ(to_ui, (std::vector<std::string>{"/work/shows/b.CUVELO", "/abs/d.cuvelo"}));
  // With two listeners the first path would appear twice here. The files need not exist, because
  // the line is printed before the plan is read.
  EXPECT_EQ(h.opened(2), (std::vector<std::string>{"/work/shows/b.CUVELO", "/abs/d.cuvelo"}));
}

TEST(OpenFileEvent, IgnoresPayloadsThatAreNotText) {
  Harness h;
  h.app.onStartup();
  h.app.onDomReady();
  // A number and a missing payload must be dropped without stopping the listener; the valid path
  // sent last shows that it still works.
  h.bridge.events().deliverFromUi("open-file", bridge::json(42));
  h.bridge.events().deliverFromUi("open-file");
  h.bridge.events().deliverFromUi("open-file", bridge::json("/p/x.cuvelo"));
  EXPECT_EQ(h.opened(1), std::vector<std::string>{"/p/x.cuvelo"});
  EXPECT_NE(h.printed().find("Received open-file event: /p/x.cuvelo"), std::string::npos);
}

TEST(Operations, NotYetBuiltOnesAnswerAClearError) {
  Harness h;
  // Walks the full list of operation names, so adding a name without registering it fails here and
  // names the culprit.
  for (const auto& name : operationNames()) EXPECT_TRUE(h.bridge.has(name)) << name;
  const auto r = h.bridge.callNow("MidiStatus", bridge::json::array());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "MidiStatus is not available in this version");
}

TEST(Operations, ThoseThatWaitOnAPersonOrADeviceAreMarkedWhereTheyAreRegistered) {
  // A dialog or a vMix time-out on the ordinary pool would leave plan and file calls waiting.
  Harness h;
  const std::vector<std::pair<std::string, bool>> cases = {
      {"ShowOpenDialog", true},     {"ShowSaveDialog", true},    {"ShowAppendDialog", true},
      {"UploadLogoSVG", true},      {"SelectMockFile", true},    {"SaveVmixStateAsMock", true},
      {"SendVmixCommand", true},    {"SwitchToCamera", true},    {"GetVmixInputs", true},
      {"TestVmixConnection", true}, {"GetVmixStatus", true},     {"GetPreviewImage", true},
      {"SendHTTPRequest", true},    {"SendLetVizCommand", true}, {"TestLetVizConnection", true},
      {"MixerMeters", true},        {"GetRecentFiles", false},   {"QuickSave", false},
      {"LoadConfig", false},        {"GetVmixMode", false},      {"StartVmixActs", false},
      {"LogMessage", false}};
  // Checks both directions: a quick call such as QuickSave that is marked as waiting fails just
  // like a dialog that is not.
  for (const auto& [name, waits] : cases) EXPECT_EQ(h.bridge.isWaiting(name), waits) << name;
}

TEST(Shutdown, LogsOnceAndClosesTheLogs) {
  Harness h;
  h.start();
  h.app.onShutdown();
  // A repeated shutdown must change nothing; the single log line expected below would otherwise
  // appear twice.
  h.app.onShutdown();
  EXPECT_EQ(h.logged(), std::vector<std::string>{"SYSTEM Cuvelo shutting down"});
  EXPECT_FALSE(h.app.logging().sessionOpen());
  EXPECT_FALSE(h.app.logging().playbackOpen());
}

}  // namespace
}  // namespace cuvelo::app
