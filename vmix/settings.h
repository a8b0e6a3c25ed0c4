#pragma once

// The vMix subsystem's view of the application's settings: one instance's record by target, the
// LED wall's record, and the one change it makes (mock mode). The application keeps the settings
// file and supplies the one implementation; every call reads the file afresh, so a saved change
// holds for the next call without a restart.

#include <functional>
#include <string>

#include "platform/error.h"

namespace cuvelo::vmix {

// One vMix instance. An empty `ip` means "localhost" wherever a URL is formed.
struct InstanceSettings {
  std::string ip;
  int port = 0;
  bool enabled = false;
  bool use_mock_file = false;  // serve this instance from a saved state file
  std::string mock_file_path;

  bool operator==(const InstanceSettings&) const = default;
};

// The LED wall (LEDViz).
struct LetVizSettings {
  std::string ip;
  int port = 0;
  bool enabled = false;

  bool operator==(const LetVizSettings&) const = default;
};

// The keys in file order: the settings file's and the bridge's JSON.
template <class V>
void visitFields(V& v, InstanceSettings& c) {
  v("ip", c.ip);
  v("port", c.port);
  v("enabled", c.enabled);
  v("use_mock_file", c.use_mock_file);
  v("mock_file_path", c.mock_file_path);
}

template <class V>
void visitFields(V& v, LetVizSettings& c) {
  v("ip", c.ip);
  v("port", c.port);
  v("enabled", c.enabled);
}

// Both instances at once, for the callers that report on both.
struct BothInstances {
  InstanceSettings main;
  InstanceSettings ads;
};

// Targets pick the instance by one rule: exactly "main" is the main instance, any other text
// (also "Main" or "") the second one.
class SettingsReader {
 public:
  virtual ~SettingsReader() = default;

  // The instance `target` names. Error: the settings file's read error, unchanged.
  virtual Result<InstanceSettings> instance(const std::string& target) = 0;
  // Both instances from the reading that never fails: a file that cannot be read gives the
  // application's fallback values.
  virtual BothInstances instancesOrFallback() = 0;
  // Error: the settings file's read error, unchanged.
  virtual Result<LetVizSettings> letViz() = 0;
  // Reads the file, lets `change` edit the instance `target` names and saves the whole record.
  // `change` runs only after a successful read. Errors: the read error, then the save's.
  virtual Result<> changeInstance(const std::string& target,
                                  const std::function<void(InstanceSettings&)>& change) = 0;
};

}  // namespace cuvelo::vmix
