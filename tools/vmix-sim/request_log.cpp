#include "tools/vmix-sim/request_log.h"

namespace cuvelo::vmixsim {

void RequestLog::add(LoggedRequest request) {
  std::lock_guard lock(log_mutex_);
  if (entries_.size() >= kMaxEntries) entries_.pop_front();
  entries_.push_back(std::move(request));
}

nlohmann::json RequestLog::toJson() const {
  std::lock_guard lock(log_mutex_);
  auto out = nlohmann::json::array();
  for (const auto& r : entries_) {
    nlohmann::json entry = {
        {"method", r.method}, {"path", r.path}, {"time", r.time}, {"status", r.status}};
    if (!r.function.empty()) {
      entry["function"] = r.function;
      entry["applied"] = r.applied;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

void RequestLog::clear() {
  std::lock_guard lock(log_mutex_);
  entries_.clear();
}

}  // namespace cuvelo::vmixsim
