/*
 * Exercises clearFolder, deleteFolderTree and copyFolderTree on real temporary trees built by
 * makeSampleTree, and compares outcomes through listTree. clearFolder empties a folder but keeps
 * it. deleteFolderTree removes a folder except for a protected file or the running program and the
 * folders holding them. copyFolderTree merges a source into a target without overwriting what is
 * already there.
 */
#include "shell/folders.h"

#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Every file and folder below root, as relative generic paths with a trailing '/' for folders.
std::set<std::string> listTree(const fs::path& root) {
  std::set<std::string> out;
  // The iterator does not descend into linked folders, and a link is listed without a trailing
  // '/', so the set tells links apart from real folders.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    auto rel = fs::relative(e.path(), root).generic_string();
    out.insert(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
  }
  return out;
}

void makeSampleTree(const fs::path& root) {
  writeBytes(root / "a.txt", "a");
  // Dot-named entries, an empty folder and Chinese names make sure nothing is skipped for being
  // hidden, empty or non-ASCII.
  writeBytes(root / ".hidden", "h");
  writeBytes(root / "sub" / "b.txt", "b");
  writeBytes(root / "sub" / "deeper" / "c.txt", "c");
  writeBytes(root / ".dotdir" / "d.txt", "d");
  fs::create_directories(root / "empty");
  writeBytes(root / "工程" / "说明.txt", "z");
  // a.txt keeps only the owner-read permission, so each function meets a file that cannot be
  // written.
  fs::permissions(root / "a.txt", fs::perms::owner_read, fs::perm_options::replace);
}

TEST(ClearFolder, EmptiesTheFolderAndKeepsIt) {
  TempDir dir;
  auto root = dir / "我的工程";
  makeSampleTree(root);
  // The link points at the folder holding root, so following it would delete outside.txt and root
  // itself.
  fs::create_symlink(dir.path(), root / "link-to-outside");
  writeBytes(dir / "outside.txt", "o");

  EXPECT_TRUE(clearFolder(root));
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(listTree(root).empty());
  EXPECT_EQ(readBytes(dir / "outside.txt"), "o");  // links are removed, not followed

  // Clearing an already empty folder still counts as success.
  EXPECT_TRUE(clearFolder(root));  // already empty
}

TEST(ClearFolder, FailsForWhatIsNotAFolder) {
  TempDir dir;
  writeBytes(dir / "file", "x");
  // A missing path and a plain file both return false, and the file keeps its content.
  EXPECT_FALSE(clearFolder(dir / "missing"));
  EXPECT_FALSE(clearFolder(dir / "file"));
  EXPECT_EQ(readBytes(dir / "file"), "x");
}

TEST(DeleteFolderTree, RemovesTheFolderItself) {
  TempDir dir;
  auto root = dir / "Temp";
  makeSampleTree(root);
  deleteFolderTree(root);
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(dir.path()));
  // Deleting a folder that no longer exists is a no-op.
  deleteFolderTree(root);  // missing: nothing happens, nothing thrown
}

TEST(DeleteFolderTree, SparesTheProtectedFileAndTheFoldersHoldingIt) {
  TempDir dir;
  auto root = dir / "install";
  makeSampleTree(root);
  writeBytes(root / "sub" / "program", "exe");
  // The protected file and every folder on its way up to root stay, while siblings such as the
  // empty folder and the dot folder go.
  deleteFolderTree(root, root / "sub" / "program");
  EXPECT_EQ(listTree(root), (std::set<std::string>{"sub/", "sub/program"}));
  EXPECT_EQ(readBytes(root / "sub" / "program"), "exe");
}

TEST(DeleteFolderTree, NeverDeletesTheRunningProgram) {
  TempDir dir;
  auto root = dir / "tree";
  writeBytes(root / "x.txt", "x");
  // On Linux /proc/self/exe names the running test binary.
  auto program = fs::read_symlink("/proc/self/exe");
  // A hard link is the program file under a second name; a symbolic link is only a pointer to it.
  fs::create_directories(root / "bin");
  std::error_code ec;
  fs::create_hard_link(program, root / "bin" / "program", ec);
  // Hard links fail across file systems or where linking the binary is not allowed, so the test is
  // skipped rather than failed.
  if (ec) GTEST_SKIP() << "no hard link to the test program possible here: " << ec.message();
  fs::create_symlink(program, root / "program-link");

  // The hard link shares the running program's file, so it and its folder stay; the symbolic link
  // is only a name and is deleted.
  deleteFolderTree(root);
  EXPECT_EQ(listTree(root), (std::set<std::string>{"bin/", "bin/program"}));
  EXPECT_TRUE(fs::exists(program));
}

TEST(CopyFolderTree, CopiesEverythingAndLeavesExistingFilesAlone) {
  TempDir dir;
  auto source = dir / "source";
  auto target = dir / "target" / "nested";
  makeSampleTree(source);
  // A file already in the target must keep its content, and own.txt, absent from the source, must
  // survive the merge.
  writeBytes(target / "sub" / "b.txt", "already here");
  writeBytes(target / "own.txt", "own");

  EXPECT_TRUE(copyFolderTree(source, target));
  auto expected = listTree(source);
  expected.insert("own.txt");
  EXPECT_EQ(listTree(target), expected);
  EXPECT_EQ(readBytes(target / "sub" / "b.txt"), "already here");
  EXPECT_EQ(readBytes(target / "sub" / "deeper" / "c.txt"), "c");
  EXPECT_EQ(readBytes(target / "工程" / "说明.txt"), "z");
  EXPECT_EQ(readBytes(target / "own.txt"), "own");
}

TEST(CopyFolderTree, FalseWhenTheSourceHoldsNothing) {
  TempDir dir;
  fs::create_directories(dir / "empty");
  // An empty or missing source yields false, and a missing source creates no target.
  EXPECT_FALSE(copyFolderTree(dir / "empty", dir / "t1"));
  EXPECT_FALSE(copyFolderTree(dir / "missing", dir / "t2"));
  EXPECT_FALSE(fs::exists(dir / "t2"));
}

TEST(CopyFolderTree, IntoItsOwnSubFolderCopiesOnce) {
  TempDir dir;
  auto root = dir / "root";
  writeBytes(root / "a.txt", "a");
  writeBytes(root / "s" / "b.txt", "b");
  // The copy lands inside the source, and the listing shows it was taken once, without the copy
  // being copied again into itself.
  EXPECT_TRUE(copyFolderTree(root, root / "s" / "copy"));
  EXPECT_EQ(listTree(root / "s" / "copy"), (std::set<std::string>{"a.txt", "s/", "s/b.txt"}));
}

}  // namespace
}  // namespace varnok
