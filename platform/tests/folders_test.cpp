/*
 * Checks where the documents and data folders are found and which URLs may be opened. The folder
 * tests build a home in a temporary directory and change the environment or the disk between calls
 * on one object, so they also require each call to look afresh. The URL tests cover the accepted
 * schemes and existing folders next to near misses.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/linux/folders_linux.h"
#include "platform/shell.h"
#include "tests/support/fakes.h"

namespace cuvelo::platform {
namespace {

TEST(UserDirs, ReadsTheDocumentsEntry) {
  const std::filesystem::path home = "/home/op";
  EXPECT_EQ(parseUserDirsDocuments("# c\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home),
            "/home/op/Dokumente");
  EXPECT_EQ(parseUserDirsDocuments("XDG_DOCUMENTS_DIR=\"/data/docs\"", home), "/data/docs");
  // "$HOME/" with nothing after it counts as no entry, as does a file without the documents key.
  EXPECT_EQ(parseUserDirsDocuments("XDG_DOCUMENTS_DIR=\"$HOME/\"", home), "");
  EXPECT_EQ(parseUserDirsDocuments("XDG_MUSIC_DIR=\"$HOME/Music\"", home), "");
}

TEST(LinuxFolders, FollowTheEnvironment) {
  cuvelo::testing::TempDir dir;
  const auto home = dir.path() / "home";
  std::filesystem::create_directories(home / ".config");
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  LinuxFolders folders;
  // With neither the variable nor a user-dirs.dirs file, the fallback is Documents under HOME. The
  // steps below add the file, then the variable, and each overrides what came before.
  EXPECT_EQ(folders.documents(), home / "Documents");
  EXPECT_EQ(folders.localAppData(), home / ".local/share");
  {
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  }
  EXPECT_EQ(folders.documents(), home / "Dokumente");
  ::setenv("XDG_DOCUMENTS_DIR", (dir.path() / "docs").c_str(), 1);
  EXPECT_EQ(folders.documents(), dir.path() / "docs");
  ::unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(Folders, PreferDokumenteWhenItExists) {
  cuvelo::testing::TempDir dir;
  cuvelo::testing::TempFolders folders(dir.path());
  // Neither folder has been created by this test yet; creating Dokumente is what changes the
  // answer.
  EXPECT_EQ(documentsPreferringDokumente(folders), folders.home() / "Documents");
  std::filesystem::create_directories(folders.home() / "Dokumente");
  EXPECT_EQ(documentsPreferringDokumente(folders), folders.home() / "Dokumente");
}

TEST(Shell, OpensOnlyWebAndMailAddresses) {
  EXPECT_TRUE(isOpenableUrl("https://example.org/x"));
  EXPECT_TRUE(isOpenableUrl("HTTP://vmix.local"));
  EXPECT_TRUE(isOpenableUrl("mailto:crew@example.org"));
  EXPECT_FALSE(isOpenableUrl("file:///etc/passwd"));
  EXPECT_FALSE(isOpenableUrl("/usr/bin/xterm"));
  EXPECT_FALSE(isOpenableUrl("javascript:alert(1)"));
}

TEST(Shell, OpensFileUrlsOnlyForExistingFolders) {
  cuvelo::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "logs");
  std::ofstream(dir.path() / "run.sh") << "#!/bin/sh\n";
  EXPECT_TRUE(isOpenableFolderUrl("file://" + (dir.path() / "logs").string()));
  // run.sh exists, so it is refused for being a file, not for being absent.
  EXPECT_FALSE(isOpenableFolderUrl("file://" + (dir.path() / "run.sh").string()));
  EXPECT_FALSE(isOpenableFolderUrl("file://" + (dir.path() / "missing").string()));
  // Refused for its "%": the path is not decoded to "/tmp/..".
  EXPECT_FALSE(isOpenableFolderUrl("file:///tmp%2F.."));
  EXPECT_FALSE(isOpenableFolderUrl("https://example.org/"));
}

}  // namespace
}  // namespace cuvelo::platform
