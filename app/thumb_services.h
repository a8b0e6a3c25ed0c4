#pragma once

// The thumbnail subsystem as App builds it: the embedded thumbnail server that follows the saved
// settings, and the retrieval of pictures for the UI, reading config.yaml afresh every time.

#include <memory>
#include <mutex>

#include "app/config.h"
#include "app/logging.h"
#include "app/service.h"
#include "platform/folders.h"
#include "platform/network_interfaces.h"
#include "platform/process.h"
#include "thumbs/retrieval.h"
#include "thumbs/thumb_server.h"

namespace cuvelo::app {

thumbs::RetrievalSettings retrievalSettings(const Config& config);

// Where the embedded server listens: every interface (0.0.0.0), for clients elsewhere in the
// network. Test runs keep it on loopback: CUVELO_E2E=1 means 127.0.0.1, and
// CUVELO_THUMBNAIL_LISTEN names an address outright.
std::string embeddedListenAddress();

class ThumbServerService final : public Service {
 public:
  ThumbServerService(ConfigStore& config, Logging& logging, const platform::Folders& folders,
                     platform::ProcessRunner& runner,
                     const platform::NetworkInterfaces& interfaces);
  void stop() override { server_.stop(); }

  // The start rule: runs the embedded server while the main vMix is on, live and on this
  // machine, and stores the main vMix's address as the thumbnail host (switching thumbnails on).
  // At start-up and after every save; the save it makes runs it once more, which then finds
  // nothing to change.
  void followSettings();

  thumbs::ThumbServer& server() { return server_; }
  const thumbs::Retrieval& retrieval() const { return retrieval_; }
  const platform::NetworkInterfaces& interfaces() const { return interfaces_; }

 private:
  void applyThumbHost();

  ConfigStore& config_;
  const platform::Folders& folders_;
  const platform::NetworkInterfaces& interfaces_;
  std::mutex follow_mutex_;
  thumbs::ThumbServer server_;
  thumbs::Retrieval retrieval_;
};

}  // namespace cuvelo::app
