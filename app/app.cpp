#include "app/app.h"

#include <filesystem>
#include <system_error>

#include "app/command_line.h"
#include "app/diagnostics.h"
#include "app/dialog_texts.h"
#include "app/documents.h"
#include "app/operations.h"
#include "app/remote_services.h"
#include "app/thumb_services.h"
#include "app/vmix_services.h"
#include "core/text.h"
#include "plan/operations.h"
#include "plan/plan_json.h"
#include "remote/mixer_operations.h"
#include "remote/operations.h"
#include "thumbs/operations.h"
#include "vmix/operations.h"
#include "vmix/vmix_address.h"

namespace cuvelo::app {
namespace {

using namespace std::chrono_literals;

std::string describe(const Result<std::string>& answer) {
  return "selection='" + (answer ? *answer : std::string()) +
         "', err=" + (answer ? std::string("<nil>") : answer.error().message());
}

}  // namespace

App::App(AppDeps deps)
    : deps_(deps),
      config_(deps.folders, deps.out),
      logging_(deps.folders, deps.out, deps.clock),
      vmix_link_(config_, logging_),
      vmix_settings_(config_),
      vmix_log_(logging_),
      mixer_(
          [this]() -> std::optional<std::string> {
            const auto main = vmix_settings_.instance("main");
            if (!main || !main->enabled) return std::nullopt;
            return vmix::baseUrl(main->ip, main->port);
          },
          [this](const std::string& function, const remote::Mixer::Params& params) {
            return vmix_link_.send("main", function, params);
          },
          deps.clock),
      documents_(std::make_unique<Documents>(DocumentDeps{
          deps.bridge, deps.folders, deps.dialogs, deps.out, config_, logging_,
          [this](StayAwakeGuard guard) { return blockedByStayAwake(guard); }, deps.clock})),
      acts_(std::make_shared<ActsFeedService>(deps.bridge.events(), logging_)),
      playback_(std::make_shared<PlaybackMonitorService>(config_, logging_, acts_->feed())),
      thumbs_(std::make_shared<ThumbServerService>(config_, logging_, deps.folders,
                                                   platform::systemProcessRunner(),
                                                   platform::systemNetworkInterfaces())),
      webctrl_(std::make_shared<WebControllerService>(config_, logging_, deps.bridge.events(),
                                                      platform::systemNetworkInterfaces(), deps.out,
                                                      mixer_)) {
  services_ = {acts_, playback_, thumbs_, webctrl_};
  // A saved plan records whether the tablets' server runs, so that opening it starts it again.
  documents_->setWebControllerRunning([webctrl = std::weak_ptr(webctrl_)] {
    const auto service = webctrl.lock();
    return service && service->controller().running();
  });
  // A program change in the feed is logged at once, not at the monitor's next tick.
  acts_->setAfterEmit([playback = std::weak_ptr(playback_)] {
    if (const auto monitor = playback.lock()) monitor->monitor().wake();
  });
  logging_.useConfig(config_);
  // The activity feed follows the saved settings, not the page: a second page, a reload or a
  // closed window leaves it as the settings say.
  config_.addAfterSave([this](const Config&) {
    if (!shut_down_.load()) acts_->followSettings(config_);
  });
  // The embedded thumbnail server follows the saved settings too (3 s after start-up first).
  config_.addAfterSave([this](const Config&) {
    if (!shut_down_.load()) thumbs_->followSettings();
  });
  // The playback monitor runs while the playback log is open. Logging keeps the service alive
  // for as long as it may call it.
  logging_.setPlaybackMonitor([playback = playback_] { playback->monitor().start(); },
                              [playback = playback_] { playback->monitor().stop(); },
                              [playback = playback_] { return playback->monitor().running(); });
  // A listener or sink that fails is a line in the session log; the event goes on.
  deps_.bridge.events().setErrorLog(
      [this](const std::string& category, const std::string& message) {
        logging_.log(category, message);
      });
  registerOperations();
}

const vmix::ActsFeed& App::actsFeed() const {
  return acts_->feed();
}

App::~App() {
  deps_.bridge.events().setErrorLog({});  // the bridge outlives this object
  shut_down_.store(true);
  stopInOrder();
}

void App::setStartupFile(const std::string& path) {
  std::lock_guard lock(startup_file_mutex_);
  startup_file_ = path;
}

void App::log(const std::string& category, const std::string& message) {
  logging_.log(category, message);
}

void App::say(const std::string& line) {
  printLine(deps_.out, line);
}

void App::onStartup() {
  // Folders for settings and mock files; a failure here must not stop the show.
  const auto cuvelo = deps_.folders.documents() / "Cuvelo";
  for (const auto& dir : {cuvelo / "config", cuvelo / "mock"}) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec) {
      std::filesystem::permissions(dir, std::filesystem::perms(0755),
                                   std::filesystem::perm_options::replace, ec);
    }
  }

  // Leftovers of earlier update downloads are removed here once updates exist.

  // Without logs the show still runs; every log line then becomes a printed warning.
  if (auto opened = logging_.initialize(); !opened) {
    say("Warning: Failed to initialize logging: " + opened.error().message());
  }
  config_.writeDefaultIfMissing();

  documents_->loadRecentFiles();

  logging_.clearCommandLog();

  // The web controller when it ran when the settings were last saved (web_controller_enabled).
  webctrl_->autostart();

  // Started here as their subsystems arrive: MIDI input when mappings exist.
  tasks_.after(3s, [this] {
    if (!shut_down_.load()) thumbs_->followSettings();
  });

  acts_->followSettings(config_);

  if (logging_.sessionOpen()) {
    const Config config = config_.loadSafe();
    log("CONFIG", "Loaded config - vMix Main: " + config.vmix_main.ip + ":" +
                      std::to_string(config.vmix_main.port) + ", vMix Ads: " + config.vmix_ads.ip +
                      ":" + std::to_string(config.vmix_ads.port));
  }

  deps_.bridge.events().once("dom-ready", [this](const bridge::EventBus::Value&) {
    say("UI ready (dom-ready)");
    std::string path;
    {
      std::lock_guard lock(startup_file_mutex_);
      path = startup_file_;
    }
    if (path.empty()) return;
    say("Opening startup file: " + path);
    tasks_.after(300ms, [this] {
      std::string file;
      {
        std::lock_guard lock(startup_file_mutex_);
        file = std::exchange(startup_file_, {});
      }
      if (file.empty()) return;
      if (auto opened = documents_->openFileFromOS(file); !opened) {
        say("Error opening startup file: " + opened.error().message());
      }
    });
  });
  started_ = true;
}

void App::onDomReady() {
  // A reload of the page calls this again; one listener is enough, or a file would open twice.
  std::call_once(open_file_listener_once_, [this] {
    deps_.bridge.events().on("open-file",
                             [this](const bridge::EventBus::Value& v) { openFromEvent(v); });
  });
}

void App::openFromEvent(const bridge::EventBus::Value& value) {
  if (!value || !value->is_string()) return;
  const std::string path = value->get<std::string>();
  say("Received open-file event: " + path);
  // Runs on the event thread, so files handed over one after another open in that order.
  if (auto opened = documents_->openFileFromOS(path); !opened) {
    say("Error opening file: " + opened.error().message());
  }
}

void App::onSecondStart(const platform::SecondStart& start) {
  if (!started_) return;
  deps_.shell.restoreAndShowWindow();
  for (const auto& arg : start.args) {
    if (!core::toLowerAscii(arg).ends_with(".cuvelo")) continue;
    // A relative name means the folder the second start was run in, not ours.
    std::filesystem::path path(arg);
    if (path.is_relative() && !start.working_directory.empty()) {
      path = std::filesystem::path(start.working_directory) / path;
    }
    deps_.bridge.events().emit("open-file", path.string());
    return;
  }
}

void App::onFileOpenRequest(const std::string& path) {
  say(">>> MAC OnFileOpen called: " + path);
  if (!started_) {
    setStartupFile(path);
    return;
  }
  tasks_.after(200ms, [this, path] { deps_.bridge.events().emit("open-file", path); });
}

void App::setStayAwakeActive(bool active) {
  stay_awake_ = active;
  if (active) {
    say("🔒 Stay Awake: ACTIVATED - Quit is now blocked");
    log("SYSTEM", "Stay Awake activated - quit blocked");
  } else {
    say("🔓 Stay Awake: DEACTIVATED - Quit is now allowed");
    log("SYSTEM", "Stay Awake deactivated - quit allowed");
  }
}

bool App::blockedByStayAwake(StayAwakeGuard guard) {
  if (!stay_awake_) return false;
  const auto& refusal = stayAwakeRefusal(guard);
  deps_.dialogs.message({platform::DialogKind::Warning, refusal.title, refusal.message, "", ""});
  return true;
}

bool App::onBeforeClose() {
  if (stay_awake_) {
    say("🔒 OnBeforeClose: Stay Awake is active - blocking quit");
    // Both hosts come here (the window's close and the browser's Quit), so the session log shows
    // every refusal of a running show, under the category of the UI's own lines as before.
    log("VMIX", "[QUIT BLOCK] ⚠️ Quit blocked - Stay Awake is active");
    blockedByStayAwake(StayAwakeGuard::Quit);
    return true;
  }
  if (documents_->hasUnsavedChanges()) return !quitWithUnsavedChanges();
  return false;
}

// The two-step question, in the UI language; answers true when the window may close. The first
// step offers Cancel beside Yes and No: Cancel (like Escape) keeps the program running.
bool App::quitWithUnsavedChanges() {
  using platform::DialogKind;
  const DialogTexts& texts = dialogTexts(config_.load().value_or(defaultConfig()).language);
  const std::string yes(texts.yes);
  const std::string no(texts.no);
  const std::string cancel(texts.cancel);
  const auto first = deps_.dialogs.message({DialogKind::Question,
                                            std::string(texts.unsaved_title),
                                            std::string(texts.save_before_quit),
                                            yes,
                                            cancel,
                                            {yes, no, cancel}});
  say("🎯 OnBeforeClose Step 1: " + describe(first));
  if (!first) return false;
  const std::string answer = trimLower(*first);
  if (isAnswer(answer, yes, "ja", "yes")) {
    if (auto saved = documents_->quickSave(); !saved) {
      deps_.dialogs.message(
          {DialogKind::Error, "Fehler beim Speichern",
           "Konnte nicht speichern: " + saved.error().message() + "\nApp bleibt offen.", "", ""});
      return false;
    }
    log("INFO", "Plan saved before quit");
    return true;
  }
  // Cancel, Escape and anything else stay; only No leads on to quitting without saving.
  if (!isAnswer(answer, no, "nein", "no")) return false;

  const auto second = deps_.dialogs.message({DialogKind::Question,
                                             std::string(texts.quit_unsaved_title),
                                             std::string(texts.quit_unsaved_message),
                                             no,
                                             no,
                                             {yes, no}});
  say("🎯 OnBeforeClose Step 2: " + describe(second));
  if (!second) return false;
  const std::string confirm = trimLower(*second);
  if (isAnswer(confirm, yes, "ja", "yes") || confirm == "ok") {
    log("INFO", "App quit without saving");
    return true;
  }
  return false;
}

void App::stopServices() {
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) (*it)->stop();
}

// The delayed tasks and the settings' after-save hooks start services (the activity feed, the
// thumbnail server): they are stopped and waited for first, so that none starts a service again
// after it was stopped. Hooks that begin later see shut_down_ and do nothing.
void App::stopInOrder() {
  tasks_.stop();
  config_.stopBackgroundTasks();
  stopServices();
  documents_->stop();
  config_.stopBackgroundTasks();  // saves made while the documents stopped
}

void App::onShutdown() {
  if (shut_down_.exchange(true)) return;
  stopInOrder();
  logging_.shutdown();
}

void App::registerOperations() {
  auto& b = deps_.bridge;
  // Operations whose subsystems are not built yet answer a clear error instead of "unknown".
  for (const auto& name : operationNames()) {
    b.addHandler(name, [name](const bridge::json&) {
      return bridge::Reply::failure(name + " is not available in this version");
    });
  }

  // SetStayAwakeActive(active) -> nothing. The UI holds it on while playback runs or is
  // scheduled; quitting and switching plans are refused meanwhile.
  b.add("SetStayAwakeActive", [this](bool active) { setStayAwakeActive(active); });
  // GetStayAwakeActive() -> flag.
  b.add("GetStayAwakeActive", [this]() { return stayAwakeActive(); });

  OperationContext context{b, config_, logging_, deps_.shell, deps_.clock, *documents_};
  registerShellOperations(context);
  registerConfigOperations(context);
  registerLoggingOperations(context);
  registerPlanOperations(context);
  plan::registerOperations(b, deps_.dialogs,
                           [this](const std::string& category, const std::string& message) {
                             logging_.log(category, message);
                           });
  vmix::registerCommandOperations(b, vmix_link_);
  // A mock file saved with thumbnails takes them from the retrieval, which reads its switch
  // (snapshot_proxy_enabled) at each save and hands out nothing while it is off.
  vmix::registerStateOperations(
      b, {vmix_settings_, vmix_log_, deps_.dialogs, deps_.folders, deps_.clock,
          [&retrieval = thumbs_->retrieval()] { return thumbs::mockPictureFetch(retrieval); }});
  vmix::registerWebOperations(b, vmix_settings_, vmix_log_);
  vmix::registerActsOperations(b, acts_->feed());
  remote::registerMixerOperations(b, mixer_);
  remote::registerOperations(b, webctrl_->controller());
  thumbs::registerOperations(
      {b,
       thumbs_->retrieval(),
       thumbs_->server(),
       thumbs_->interfaces(),
       // The plan refresh merges its pictures into the plan the backend holds when they are in.
       {[this]() -> std::optional<bridge::json> {
          auto held = documents_->currentPlan();
          if (!held) return std::nullopt;
          return codec::encodeValue(*held);
        },
        [](const bridge::json& given) -> Result<bridge::json> {
          try {
            plan::Plan decoded;
            codec::decodeValue(given, decoded, "plan");
            return codec::encodeValue(decoded);
          } catch (const codec::DecodeError& e) {
            return fail(std::string("invalid plan: ") + e.what());
          }
        }}});
}

void registerShellOperations(OperationContext& context) {
  auto& b = context.bridge;
  platform::Shell& shell = context.shell;
  // BrowserOpenURL(url) -> nothing. Opens a web or mail address in the system browser, or a
  // folder ("file://" + an existing folder) in the file manager; anything else is refused.
  b.add("BrowserOpenURL", [&shell](const std::string& url) -> Result<> {
    if (!platform::isOpenableUrl(url) && !platform::isOpenableFolderUrl(url)) {
      return fail("refusing to open " + url + ": not a web address or a folder");
    }
    return shell.openUrl(url);
  });
}

}  // namespace cuvelo::app
