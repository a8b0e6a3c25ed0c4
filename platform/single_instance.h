#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace cuvelo::platform {

// What a second start of the program hands to the running one.
struct SecondStart {
  std::vector<std::string> args;  // without the program path
  std::string working_directory;
};

// One running instance per user and id. The first start holds the lock and listens on a local
// socket; a later start connects, hands over its arguments and working directory, and exits.
class SingleInstance {
 public:
  using Handler = std::function<void(const SecondStart&)>;

  virtual ~SingleInstance() = default;

  // Either the lock (this process is the running instance; `handler` is called on a background
  // thread for every later start) or nullptr after the start was handed to the running instance.
  // `runtime_dir` empty means the platform's per-user runtime folder.
  static Result<std::unique_ptr<SingleInstance>> acquireOrHandOver(
      const std::string& id, const SecondStart& self, Handler handler,
      const std::string& runtime_dir = {});
};

}  // namespace cuvelo::platform
