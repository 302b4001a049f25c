/*
 * Checks appendLog, which adds one line per call to Log.txt in the given folder: an eight-digit
 * date, the time, two spaces, ": ", the message in GBK and CRLF. Earlier content is kept as it
 * was, and the local clock is used when no time is passed. A failure to write raises VarnokError.
 */
#include "shell/log.h"

#include <gtest/gtest.h>

#include "shell/errors.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Builds a std::tm from calendar values, offsetting the year by 1900 and the month by one as
// std::tm expects; the other fields stay zero.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(Log, AppendsTimeStampedGbkLines) {
  TempDir dir;
  appendLog(dir.path(), "start", at(2024, 3, 5, 7, 8, 9));
  EXPECT_EQ(readBytes(dir / "Log.txt"), "20240305 07:08:09  : start\r\n");

  appendLog(dir.path(), "导入工程", at(1999, 12, 31, 23, 59, 58));
  EXPECT_EQ(readBytes(dir / "Log.txt"),
            "20240305 07:08:09  : start\r\n"
            "19991231 23:59:58  : \xB5\xBC\xC8\xEB\xB9\xA4\xB3\xCC\r\n");
}

TEST(Log, KeepsWhatTheFileHeld) {
  TempDir dir;
  writeBytes(dir / "Log.txt", "old\n");
  // The old content ends in LF only and is kept untouched, and an empty message still gives a full
  // line.
  appendLog(dir.path(), "", at(2000, 1, 2, 0, 0, 0));
  EXPECT_EQ(readBytes(dir / "Log.txt"), "old\n20000102 00:00:00  : \r\n");
}

TEST(Log, UsesTheClockWhenNoTimeIsGiven) {
  TempDir dir;
  std::time_t before = std::time(nullptr);
  appendLog(dir.path(), "now");
  std::time_t after = std::time(nullptr);
  auto line = readBytes(dir / "Log.txt");
  // Checking the length first makes a wrong format fail clearly before the time search.
  ASSERT_EQ(line.size(), std::string("yyyymmdd hh:mm:ss  : now\r\n").size()) << line;
  // The stamp is one of the local times the call could have seen.
  bool matched = false;
  // Every second between the reads before and after the call is tried, since the clock may tick
  // during the call.
  for (std::time_t t = before; t <= after && !matched; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d %H:%M:%S", &local);
    matched = line == std::string(stamp) + "  : now\r\n";
  }
  EXPECT_TRUE(matched) << line;
}

TEST(Log, RaisesWhenTheFileCannotBeWritten) {
  TempDir dir;
  // A missing folder raises, as does a folder standing where the file should be.
  EXPECT_THROW(appendLog(dir / "missing-folder", "x", at(2000, 1, 1, 0, 0, 0)), VarnokError);
  std::filesystem::create_directories(dir / "Log.txt");  // a folder where the file should be
  EXPECT_THROW(appendLog(dir.path(), "x", at(2000, 1, 1, 0, 0, 0)), VarnokError);
}

}  // namespace
}  // namespace varnok
