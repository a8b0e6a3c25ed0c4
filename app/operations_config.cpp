#include "app/operations.h"

namespace cuvelo::app {

void registerConfigOperations(OperationContext& context) {
  bridge::Bridge& bridge = context.bridge;
  ConfigStore& config = context.config;
  // LoadConfig() -> Config (every key of config.yaml). Errors, unchanged: the read error
  // ("open <path>: No such file or directory") or the YAML reader's message
  // ("yaml-cpp: error at line 5, column 9: bad conversion"). No fallback here: the UI uses its
  // own record when this fails.
  bridge.add("LoadConfig", [&config]() { return config.load(); });

  // SaveConfig(config) -> nothing. Keys the record lacks are saved as zero values. Errors:
  // "failed to create config directory: %w", "failed to marshal config: %w",
  // "failed to write config file: %w" (the file written before stays in place).
  bridge.add("SaveConfig", [&config](const Config& record) { return config.save(record); });
}

}  // namespace cuvelo::app
