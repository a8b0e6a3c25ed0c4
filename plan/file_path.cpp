#include "plan/file_path.h"

#include <array>

#include "core/text.h"

namespace cuvelo::plan {

std::string completePlanPath(std::string_view path) {
  constexpr std::string_view kExtension = ".cuvelo";
  while (path.ends_with(".cuvelo.cuvelo")) path.remove_suffix(kExtension.size());
  std::string out(path);
  if (!path.ends_with(".cuvelo") && !path.ends_with(".yaml")) out += kExtension;
  return out;
}

Result<> validateFilePath(std::string_view path) {
  const std::string_view name = core::baseName(path);

  for (const char c : std::string_view("<>:\"/\\|?*")) {
    if (name.find(c) != std::string_view::npos) {
      return fail(std::string("filename contains forbidden character: ") + c);
    }
  }

  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string upper = core::toUpperAscii(stem);
  constexpr std::array<std::string_view, 7> kReserved = {"CON",  "PRN",  "AUX", "NUL",
                                                         "COM1", "COM2", "LPT1"};
  for (const auto reserved : kReserved) {
    if (upper == reserved) return fail("filename uses reserved name: " + upper);
  }
  return {};
}

Result<std::string> planPathForWriting(std::string_view path) {
  std::string completed = completePlanPath(path);
  for (const std::string_view candidate : {path, std::string_view(completed)}) {
    if (auto checked = validateFilePath(candidate); !checked) {
      return std::unexpected(Error::wrap("invalid file path", std::move(checked.error())));
    }
  }
  return completed;
}

}  // namespace cuvelo::plan
