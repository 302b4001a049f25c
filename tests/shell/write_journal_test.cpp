#include "shell/write_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "shell/safe_file.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using Files = std::map<std::string, std::string>;

Files filesUnder(const fs::path& root) {
  Files out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[e.path().lexically_relative(root).string()] = readBytes(e.path());
  return out;
}

// Overwrites a file's first bytes and lengthens it, as a table file's directory switch does.
void writeInPlace(const fs::path& file, std::string_view head, std::string_view tail) {
  const std::string old = readBytes(file);
  journalBeforeInPlaceWrite(file, std::span(reinterpret_cast<const std::uint8_t*>(old.data()), head.size()),
                            static_cast<std::int64_t>(old.size()));
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(old.size())), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

struct Folder {
  test::TempDir dir;
  fs::path root = dir / "安装";
  Folder() {
    fs::create_directories(root / "我的工程" / "Temp");
    writeBytes(root / "我的工程" / "Temp" / "ATemp.arr", "旧属性");
    writeBytes(root / "我的工程" / "Temp" / "投标说明.pdf", "旧说明");
    writeBytes(root / "我的工程" / "Temp" / "1.dat", "HEADold-blocks");
    writeBytes(dir / "elsewhere.txt", "outside");
  }
  // One of each change a command makes, the table file also replaced after its in-place write.
  void change(bool replaceTableToo) {
    const fs::path work = root / "我的工程" / "Temp";
    writeFileSafely(work / "ATemp.arr", "新属性");
    writeFileSafely(work / "ATemp.arr", "新属性2");
    writeFileSafely(work / "Prjinfo.xml", "<新/>");
    // A second name that outlives the first one's replacement; naming it twice leaves no stray file.
    fs::create_directories(work / "招标清单");
    linkFileSafely(work / "Prjinfo.xml", work / "招标清单" / "x.招标清单");
    linkFileSafely(work / "Prjinfo.xml", work / "招标清单" / "x.招标清单");
    writeFileSafely(work / "Prjinfo.xml", "<新2/>");
    EXPECT_TRUE(removeFileJournaled(work / "投标说明.pdf"));
    writeInPlace(work / "1.dat", "NEWH", "+new-blocks");
    EXPECT_TRUE(truncateAfterCommit(work / "1.dat", 6));
    if (replaceTableToo) writeFileSafely(work / "1.dat", "whole new table");
    writeFileSafely(dir / "elsewhere.txt", "outside, changed");
  }
};

TEST(WriteJournal, AnInterruptedCommandIsUndoneAtTheNextStartAndAgainAfterAnInterruptedUndo) {
  for (const bool replaceTableToo : {false, true}) {
    SCOPED_TRACE(replaceTableToo ? "table replaced after its in-place write" : "table written in place");
    Folder f;
    const Files before = filesUnder(f.root);
    {
      WriteJournal journal(f.root);
      f.change(replaceTableToo);
      // The command ends here without commit(), as a killed one does.
    }
    ASSERT_TRUE(fs::exists(WriteJournal::journalFolder(f.root) / "journal"));
    const fs::path journalCopy = f.dir / "journal.copy";
    fs::copy_file(WriteJournal::journalFolder(f.root) / "journal", journalCopy);

    const auto undone = recoverInterruptedWrites(f.root);
    EXPECT_EQ(filesUnder(f.root), before);
    EXPECT_FALSE(fs::exists(WriteJournal::journalFolder(f.root)));
    std::vector<std::string> names;
    for (const auto& p : undone) names.push_back(p.lexically_relative(f.root).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"我的工程/Temp/1.dat", "我的工程/Temp/ATemp.arr",
                                               "我的工程/Temp/Prjinfo.xml", "我的工程/Temp/投标说明.pdf",
                                               "我的工程/Temp/招标清单/x.招标清单"}));
    // What lies outside the journaled folder is not the journal's to undo.
    EXPECT_EQ(readBytes(f.dir / "elsewhere.txt"), "outside, changed");

    // An undo killed before it deleted the journal runs again to the same end.
    fs::create_directories(WriteJournal::journalFolder(f.root));
    fs::copy_file(journalCopy, WriteJournal::journalFolder(f.root) / "journal");
    recoverInterruptedWrites(f.root);
    EXPECT_EQ(filesUnder(f.root), before);
    EXPECT_TRUE(recoverInterruptedWrites(f.root).empty());
  }
}

TEST(WriteJournal, ACommittedCommandKeepsEveryChangeAndLeavesNothingToUndo) {
  Folder f;
  {
    WriteJournal journal(f.root);
    f.change(false);
    journal.commit();
  }
  const Files expected{{"我的工程/Temp/ATemp.arr", "新属性2"},
                       {"我的工程/Temp/Prjinfo.xml", "<新2/>"},
                       {"我的工程/Temp/招标清单/x.招标清单", "<新/>"},
                       {"我的工程/Temp/1.dat", "NEWHol"}};  // shortened only once committed
  EXPECT_EQ(filesUnder(f.root), expected);
  EXPECT_TRUE(recoverInterruptedWrites(f.root).empty());
  EXPECT_EQ(filesUnder(f.root), expected);
}

TEST(WriteJournal, AJournalCutInItsLastRecordUndoesTheChangesBeforeIt) {
  Folder f;
  const fs::path work = f.root / "我的工程" / "Temp";
  {
    WriteJournal journal(f.root);
    writeFileSafely(work / "ATemp.arr", "新属性");
    writeFileSafely(work / "新文件.ini", "x");
  }
  // The second record is cut: its change was never made, so the file it names stays.
  const fs::path journal = WriteJournal::journalFolder(f.root) / "journal";
  fs::resize_file(journal, fs::file_size(journal) - 3);
  const auto undone = recoverInterruptedWrites(f.root);
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_EQ(undone[0], work / "ATemp.arr");
  EXPECT_EQ(readBytes(work / "ATemp.arr"), "旧属性");
  EXPECT_EQ(readBytes(work / "新文件.ini"), "x");
}

// A move replaces its target whole and keeps the permissions of the file it replaces, as a copy
// would; a command interrupted after it gets both names back as they were.
TEST(WriteJournal, AMovedFileReplacesItsTargetWholeAndIsUndoneWithIt) {
  for (const bool targetThere : {true, false}) {
    SCOPED_TRACE(targetThere ? "over an old file" : "to a new name");
    for (const bool interrupted : {true, false}) {
      SCOPED_TRACE(interrupted ? "interrupted" : "committed");
      Folder f;
      const fs::path source = f.root / "我的工程" / "ATemp.vip";
      const fs::path target = f.root / "投标文件" / "引水.QX";
      writeBytes(source, "新包");
      fs::create_directories(target.parent_path());
      if (targetThere) {
        writeBytes(target, "旧包");
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      }
      const Files before = filesUnder(f.root);
      {
        WriteJournal journal(f.root);
        moveFileSafely(source, target);
        EXPECT_FALSE(fs::exists(source));
        EXPECT_EQ(readBytes(target), "新包");
        if (targetThere) {
          EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        if (!interrupted) journal.commit();
      }
      recoverInterruptedWrites(f.root);
      Files expected = before;
      if (!interrupted) {
        expected.erase("我的工程/ATemp.vip");
        expected["投标文件/引水.QX"] = "新包";
      }
      EXPECT_EQ(filesUnder(f.root), expected);
    }
  }
}

// Across file systems the move is a copy and the source's removal; nothing is left beside the target.
TEST(WriteJournal, AMoveAcrossFileSystemsCopiesWholeAndRemovesTheSource) {
  const test::TempDir dir;
  const fs::path other = fs::path("/dev/shm") / ("varnok-move-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::create_directories(other, ec);
  struct stat a {}, b {};
  if (ec || ::stat(other.c_str(), &a) != 0 || ::stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    fs::remove_all(other, ec);
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const fs::path source = other / "ATemp.vip";
  const fs::path target = dir / "引水.QX";
  writeBytes(source, std::string(300000, 'p'));
  writeBytes(target, "旧包");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  moveFileSafely(source, target);
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(readBytes(target), std::string(300000, 'p'));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  fs::remove_all(other, ec);
}

}  // namespace
}  // namespace varnok
