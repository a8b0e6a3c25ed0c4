#include "platform/file_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <stdexcept>

#include "tests/support/fakes.h"

namespace cuvelo::platform {
namespace {

// Hidden files are listed too, which is how leftover temporaries show up. Directory order is
// unspecified, so the names are sorted to compare with a literal list.
std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// lstat reports on a link itself, not its target. The mask drops the file type bits: a regular
// file's 0100664 becomes 0664.
unsigned modeOf(const std::filesystem::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

// The mode is set after creation because the umask would otherwise take bits away: 0664 under a
// umask of 022 would end as 0644.
void writePlain(const std::filesystem::path& file, const std::string& text, unsigned mode) {
  std::ofstream(file, std::ios::binary) << text;
  std::filesystem::permissions(file, std::filesystem::perms(mode));
}

TEST(AtomicFile, KeepsAnExistingFilesModeAndGivesANewFileTheDefault) {
  cuvelo::testing::TempDir dir;
  const auto shared = dir.path() / "shared.cuvelo";
  writePlain(shared, "old\n", 0664);  // a plan kept writable for a group
  ASSERT_TRUE(writeFileAtomically(shared, "new\n"));
  EXPECT_EQ(*readWholeFile(shared), "new\n");
  EXPECT_EQ(modeOf(shared), 0664u);

  // A fixed umask makes the expected default of a new file, 0644, independent of the environment
  // the tests run in.
  const mode_t mask = ::umask(022);
  const auto fresh = dir.path() / "fresh.cuvelo";
  const auto fresh_result = writeFileAtomically(fresh, "x");
  ::umask(mask);
  ASSERT_TRUE(fresh_result);
  EXPECT_EQ(modeOf(fresh), 0644u);

  // A file holding secrets gets exactly its mode, also over a laxer old one.
  const auto secret = dir.path() / "config.yaml";
  writePlain(secret, "pin: 1\n", 0644);
  ASSERT_TRUE(writeFileAtomically(secret, "pin: 2\n", 0600, ModeRule::Exactly));
  EXPECT_EQ(modeOf(secret), 0600u);
  EXPECT_EQ(entries(dir.path()),
            (std::vector<std::string>{"config.yaml", "fresh.cuvelo", "shared.cuvelo"}))
      << "temporary left";
}

TEST(AtomicFile, WritesThroughSymbolicLinksToTheFileTheyName) {
  cuvelo::testing::TempDir dir;
  const auto team = dir.path() / "team";
  const auto mine = dir.path() / "mine";
  std::filesystem::create_directories(team);
  std::filesystem::create_directories(mine);
  writePlain(team / "show.cuvelo", "old\n", 0664);

  struct Case {
    const char* what;
    std::filesystem::path link;
    std::filesystem::path target;
  };
  // Relative link texts count from the link's folder; a chain is followed to its end; a dangling
  // link names the file to create.
  std::filesystem::create_symlink("../team/show.cuvelo", mine / "relative.cuvelo");
  // Two hops: chain.cuvelo leads to relative.cuvelo, which leads to team/show.cuvelo.
  std::filesystem::create_symlink(mine / "relative.cuvelo", mine / "chain.cuvelo");
  std::filesystem::create_symlink(team / "later.cuvelo", mine / "dangling.cuvelo");
  const std::vector<Case> cases = {
      {"relative link", mine / "relative.cuvelo", team / "show.cuvelo"},
      {"chain of links", mine / "chain.cuvelo", team / "show.cuvelo"},
      {"dangling link", mine / "dangling.cuvelo", team / "later.cuvelo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string("saved through ") + c.what + "\n";
    ASSERT_TRUE(writeFileAtomically(c.link, text));
    // is_symlink looks at the link itself, so this fails if the new file was renamed over the link
    // instead of over its target.
    EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << "the link was replaced by a file";
    EXPECT_EQ(*readWholeFile(c.target), text);
  }
  // show.cuvelo was written twice by now, through the relative link and through the chain, and
  // must still have its group write bit.
  EXPECT_EQ(modeOf(team / "show.cuvelo"), 0664u);
  // later.cuvelo exists now because the dangling link was written through. Both folders are
  // listed, since a temporary could be left beside the link or beside the target.
  EXPECT_EQ(entries(team), (std::vector<std::string>{"later.cuvelo", "show.cuvelo"}));
  EXPECT_EQ(entries(mine),
            (std::vector<std::string>{"chain.cuvelo", "dangling.cuvelo", "relative.cuvelo"}));

  // Each link names the other, so following them never reaches a file. The write has to give up
  // with the system's ELOOP text and name the path it was given.
  std::filesystem::create_symlink("loop-b.cuvelo", mine / "loop-a.cuvelo");
  std::filesystem::create_symlink("loop-a.cuvelo", mine / "loop-b.cuvelo");
  const auto loop = writeFileAtomically(mine / "loop-a.cuvelo", "x");
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().message(),
            "create " + (mine / "loop-a.cuvelo").string() + ": Too many levels of symbolic links");
}

TEST(AtomicFile, ASuccessfulWriteRemovesOnlyStaleTemporariesOfItsOwnTarget) {
  cuvelo::testing::TempDir dir;
  const auto& d = dir.path();
  const auto file = d / "show.cuvelo";
  ASSERT_TRUE(writeFileAtomically(file, "before\n"));
  // What a writer killed between creating and renaming leaves, and look-alikes that are not ours.
  const std::vector<std::string> stale = {".show.cuvelo.aB3xY9", ".show.cuvelo.000000"};
  const std::vector<std::string> kept = {
      ".show.cuvelo.aB3xY",    // five characters
      ".show.cuvelo.aB3xY9z",  // seven
      ".show.cuvelo.aB3-Y9",   // not a letter or digit
      ".other.cuvelo.aB3xY9",  // another target's
      "show.cuvelo.aB3xY9",    // not hidden
      ".show.cuvelo.live01",   // a concurrent writer's, still locked
  };
  for (const auto& name : stale) writePlain(d / name, "partial", 0600);
  for (const auto& name : kept) writePlain(d / name, "someone else's", 0600);
  // "folder" and "link01" are six letters or digits, so these names fit the temporary pattern;
  // what must spare them is that they are not regular files.
  std::filesystem::create_directory(d / ".show.cuvelo.folder");
  std::filesystem::create_symlink("show.cuvelo", d / ".show.cuvelo.link01");
  // flock belongs to the open file description, so this lock conflicts with one tried through
  // another open even in the same process. It stands in for a second writer and must be held until
  // the write below is done.
  const int live = ::open((d / ".show.cuvelo.live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  ASSERT_TRUE(writeFileAtomically(file, "after\n"));
  ::close(live);

  // Everything in kept, the folder, the link and the target must remain; the two stale names are
  // the ones missing from the list.
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {".show.cuvelo.folder", ".show.cuvelo.link01", "show.cuvelo"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(d), expected);
  EXPECT_EQ(*readWholeFile(file), "after\n");
}

TEST(AtomicFile, WritesContentHandedOverInPiecesInOrder) {
  cuvelo::testing::TempDir dir;
  const auto file = dir.path() / "show.cuvelo";
  ASSERT_TRUE(writeFileAtomically(file, "the plan as it was\n"));
  const ContentWriter pieces = [](const ContentSink& sink) {
    for (const char* piece : {"name: Show\n", "", "cues:\n", "    - id: a\n"}) {
      EXPECT_TRUE(sink(piece));
    }
  };
  ASSERT_TRUE(writeFileAtomically(file, pieces));
  EXPECT_EQ(*readWholeFile(file), "name: Show\ncues:\n    - id: a\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"show.cuvelo"}) << "temporary left";

  // A producer that throws half-way: the exception reaches the caller, the file is unchanged.
  const ContentWriter throwing = [](const ContentSink& sink) {
    sink("name: Half\n");
    throw std::runtime_error("out of memory");
  };
  EXPECT_THROW((void)writeFileAtomically(file, throwing), std::runtime_error);
  EXPECT_EQ(*readWholeFile(file), "name: Show\ncues:\n    - id: a\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"show.cuvelo"}) << "temporary left";
}

TEST(AtomicFile, AFailingWriteLeavesThePreviousFileIntact) {
  // The whole text at once, and the same in pieces of 3 KiB: the second piece meets the full
  // disk, its sink answers false and drops what follows.
  const std::string text(64 * 1024, 'x');
  std::vector<bool> answers;
  const ContentWriter pieces = [&](const ContentSink& sink) {
    for (std::size_t at = 0; at < text.size(); at += 3072) {
      answers.push_back(sink(std::string_view(text).substr(at, 3072)));
    }
  };
  for (const bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "in pieces" : "whole");
    cuvelo::testing::TempDir dir;
    const auto file = dir.path() / "show.cuvelo";
    ASSERT_TRUE(writeFileAtomically(file, "the plan as it was\n"));

    // A full disk, as far as this process is concerned: writes past 4 KiB fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result =
        in_pieces ? writeFileAtomically(file, pieces) : writeFileAtomically(file, text);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message().find("write"), std::string::npos)
        << result.error().message();
    EXPECT_EQ(*readWholeFile(file), "the plan as it was\n");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"show.cuvelo"}) << "temporary left";
  }
  ASSERT_GE(answers.size(), 3u);
  EXPECT_TRUE(answers[0]);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), true), 1) << "pieces after the failure";
}

TEST(AtomicFile, ErrorsNameTheFileAskedForWithTheSystemsReason) {
  cuvelo::testing::TempDir dir;
  const auto& d = dir.path();
  std::filesystem::create_directories(d / "folder-in-the-way" / "child");
  // The link's target lies in a folder that does not exist. The expected message names the link,
  // the path the caller knows, and not the target.
  std::filesystem::create_symlink(d / "no" / "x.cuvelo", d / "into-nowhere.cuvelo");
  struct Case {
    std::filesystem::path asked;
    std::string message;
  };
  const std::vector<Case> cases = {
      {d / "no" / "x.cuvelo",
       "create " + (d / "no" / "x.cuvelo").string() + ": No such file or directory"},
      {d / "into-nowhere.cuvelo",
       "create " + (d / "into-nowhere.cuvelo").string() + ": No such file or directory"},
      {d / "folder-in-the-way",
       "rename " + (d / "folder-in-the-way").string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    const auto result = writeFileAtomically(c.asked, "x");
    ASSERT_FALSE(result) << c.asked;
    EXPECT_EQ(result.error().message(), c.message);
  }
  // The folder case fails as late as the rename, when the temporary has already been created, so
  // this also checks the clean-up after that step.
  EXPECT_EQ(entries(d), (std::vector<std::string>{"folder-in-the-way", "into-nowhere.cuvelo"}))
      << "temporary left";

  const auto read = readWholeFile(d / "gone.cuvelo");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(),
            "open " + (d / "gone.cuvelo").string() + ": No such file or directory");
}

}  // namespace
}  // namespace cuvelo::platform
