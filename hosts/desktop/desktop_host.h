#pragma once

#include <functional>
#include <string>
#include <thread>

#include "bridge/bridge.h"
#include "hosts/assets.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace cuvelo::hosts {

struct DesktopHooks {
  std::function<void()> on_startup;
  std::function<void()> on_dom_ready;
  std::function<bool()> on_before_close;  // true keeps the window open
  std::function<void()> on_shutdown;
};

// The product's window: GTK 3 + WebKitGTK showing the embedded UI from "cuvelo://app/".
// Only the GTK thread touches GTK; every other thread posts to it.
// WebKit's throttling of a hidden page's timers is switched off (one line on standard output
// says what was); CUVELO_WEBKIT_TIMER_THROTTLING=1 keeps it, for measurements only.
class DesktopHost final : public platform::Dialogs, public platform::Shell {
 public:
  // `page`: the files served as "cuvelo://app/"; the product's UI unless a benchmark brings
  // a page of its own.
  explicit DesktopHost(bridge::Bridge& bridge, const net::AssetTable& page = uiAssets());
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // False when no display can be opened.
  static bool displayAvailable();

  // Opens the window and runs until it closes. Answers the process exit code.
  int run(const DesktopHooks& hooks);

  // Addresses the page may reach across origins ("http://192.168.1.20:8088/*").
  void setCorsAllowlist(std::vector<std::string> patterns);

  Result<std::string> message(const platform::MessageDialogOptions& options) override;
  Result<std::string> openFile(const platform::FileDialogOptions& options) override;
  Result<std::string> saveFile(const platform::FileDialogOptions& options) override;

  void restoreAndShowWindow() override;
  Result<> openUrl(const std::string& url) override;

  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace cuvelo::hosts
