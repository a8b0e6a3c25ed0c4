/*
 * Checks the start-up scan for a plan file to open and the printing of the start arguments. Both
 * functions write to a string stream, and the scan asks a predicate built from the case's own set
 * whether a file exists, so nothing depends on the disk.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace cuvelo::app {
namespace {

struct ScanCase {
  const char* name;
  std::vector<std::string> argv;
  std::set<std::string> existing;
  // Empty when no argument qualifies.
  std::optional<std::string> found;
  std::vector<std::string> lines;  // printed after the scan
};
void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.name;
}

const ScanCase kScanCases[] = {
    {"skips_other_and_missing",
     {"cuvelo", "notes.txt", "missing.cuvelo", "show.cuvelo", "later.cuvelo"},
     {"notes.txt", "show.cuvelo", "later.cuvelo"},
     "show.cuvelo",
     {"⚠️ File not found: missing.cuvelo", "📂 Found file to open: show.cuvelo"}},
    {"upper_case_extension",
     {"cuvelo", "show.CUVELO"},
     {"show.CUVELO"},
     "show.CUVELO",
     {"📂 Found file to open: show.CUVELO"}},
    {"yaml_counts",
     {"cuvelo", "plan.Yaml"},
     {"plan.Yaml"},
     "plan.Yaml",
     {"📂 Found file to open: plan.Yaml"}},
    // A name that is not UTF-8 is looked for with U+FFFD in place of its bad byte: the page
    // could not be told the real one.
    {"latin1_name_taken_with_replacement",
     {"cuvelo", "Sendung\xe9.cuvelo", "Caf\xe9.cuvelo"},
     {"Sendung\xe9.cuvelo", "Caf\xef\xbf\xbd.cuvelo"},
     "Caf\xef\xbf\xbd.cuvelo",
     {"⚠️ File not found: Sendung\xef\xbf\xbd.cuvelo",
      "📂 Found file to open: Caf\xef\xbf\xbd.cuvelo"}},
    {"program_path_is_not_scanned", {"/opt/x.cuvelo"}, {"/opt/x.cuvelo"}, std::nullopt, {}},
    {"nothing_found",
     {"cuvelo", "gone.yaml"},
     {},
     std::nullopt,
     {"⚠️ File not found: gone.yaml"}},
};

class CommandLineScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CommandLineScan, FindsTheFirstExistingPlanFile) {
  const auto& c = GetParam();
  std::ostringstream out;
  const auto found =
      findStartupFile(c.argv, out, [&](const std::string& p) { return c.existing.contains(p); });
  EXPECT_EQ(found, c.found);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  // A newline at the end of the output adds no empty last entry, so the lists hold just the
  // printed lines, in order.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(All, CommandLineScan, ::testing::ValuesIn(kScanCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CommandLine, PrintsEveryArgument) {
  std::ostringstream out;
  // The count includes the program path, hence 2 for a single file.
  printStartLines({"/usr/bin/cuvelo", "show.cuvelo"}, out);
  EXPECT_EQ(out.str(),
            "Starting Cuvelo, Args: 2\n  Arg[0]: /usr/bin/cuvelo\n  Arg[1]: show.cuvelo\n");
}

}  // namespace
}  // namespace cuvelo::app
