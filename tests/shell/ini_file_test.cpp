/*
 * Tests IniFile against files compared byte for byte. Reading goes through readString,
 * readInteger, readBool, sections and keys; edits through the write and erase calls stay in memory
 * until save writes the file. Lookups trim names and ignore case, and only the first of duplicate
 * sections or keys counts. Edits must leave every other line, odd bytes and line endings included,
 * exactly as it was. Text is GBK on disk but UTF-8 through the interface.
 */
#include "shell/ini_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "shell/errors.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// GBK bytes of the Chinese words used below.
constexpr std::string_view kGbkProject = "\xB9\xA4\xB3\xCC";             // 工程
constexpr std::string_view kGbkName = "\xC3\xFB\xB3\xC6";                // 名称
constexpr std::string_view kGbkBidFiles = "\xCD\xB6\xB1\xEA\xCE\xC4\xBC\xFE";  // 投标文件
constexpr std::string_view kGbkComment = "\xD7\xA2\xCA\xCD";             // 注释

// Covers comments, padding around names and values, quotes, a line without '=', and sections
// repeated in other case, whose keys must be ignored.
const char* const kSettings =
    "; settings\r\n"
    "[Other]\r\n"
    "TimeOut=20\r\n"
    "ShowReportPDF = 1 \r\n"
    " prjjjgf = \"quoted value\" \r\n"
    "[ Set ]\r\n"
    " FLSZ_ZY=1\r\n"
    "IsImportJBXX=2\r\n"
    "BZSM=abc\r\n"
    "MustFix=0x10\r\n"
    "ZJCX=0\r\n"
    "Single='x'\r\n"
    "Mixed=\"x'\r\n"
    "Empty=\r\n"
    ";Hidden=1\r\n"
    "NoEquals\r\n"
    "[set]\r\n"
    "Dup=2\r\n"
    "[Other]\r\n"
    "TimeOut=99\r\n"
    "Later=1\r\n";

class IniRead : public ::testing::Test {
 protected:
  // Each test gets a fresh copy in its own temporary folder.
  void SetUp() override { writeBytes(dir / "Setting.ini", kSettings); }
  TempDir dir;
};

TEST_F(IniRead, FindsValuesByTrimmedCaseInsensitiveNames) {
  IniFile ini(dir / "Setting.ini");
  ASSERT_TRUE(ini.exists());
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Other", "TimeOut", "20"},          // the first of duplicate sections wins
      {"other", "TIMEOUT", "20"},
      {" Other ", " TimeOut ", "20"},
      {"Other", "ShowReportPDF", "1"},
      {"Other", "prjjjgf", "quoted value"},
      {"Other", "Later", "<default>"},     // only in the ignored duplicate section
      {"Set", " FLSZ_ZY", "1"},
      {"SET", "flsz_zy", "1"},
      {"Set", "Single", "x"},
      {"Set", "Mixed", "\"x'"},            // unmatched quotes stay
      {"Set", "Empty", ""},                // present but empty is not the default
      {"Set", "Missing", "<default>"},
      {"Set", ";Hidden", "<default>"},     // comment line
      {"Set", "NoEquals", "<default>"},
      {"set", "Dup", "<default>"},
      {"Missing", "TimeOut", "<default>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.readString(c.section, c.key, "<default>"), c.expected) << "[" << c.section << "] " << c.key;
  // hasKey finds a key with an empty value, which readString returns as empty, not as the default.
  EXPECT_TRUE(ini.hasKey("set", "EMPTY"));
  EXPECT_FALSE(ini.hasKey("Set", "Missing"));
}

TEST_F(IniRead, IntegersAndBooleansFallBackToTheDefaultForNonIntegers) {
  IniFile ini(dir / "Setting.ini");
  struct Case {
    const char* key;
    std::int32_t integer;  // read with default 7
    bool withFalse;        // read with default false
    bool withTrue;         // read with default true
  };
  // Hexadecimal 0x10 reads as 16; "abc" and an empty value are not integers, so both fall back to
  // the default, and for booleans any non-zero integer is true.
  const Case cases[] = {
      {" FLSZ_ZY", 1, true, true},     {"IsImportJBXX", 2, true, true}, {"BZSM", 7, false, true},
      {"MustFix", 16, true, true},     {"ZJCX", 0, false, false},       {"Empty", 7, false, true},
      {"Missing", 7, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.readInteger("Set", c.key, 7), c.integer) << c.key;
    EXPECT_EQ(ini.readBool("Set", c.key, false), c.withFalse) << c.key;
    EXPECT_EQ(ini.readBool("Set", c.key, true), c.withTrue) << c.key;
  }
}

TEST_F(IniRead, ListsSectionsAndKeysOnce) {
  IniFile ini(dir / "Setting.ini");
  // Sections appear once, trimmed, in first spelling and file order; keys come from the first
  // section only, so the later Dup is absent.
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Other", "Set"}));
  EXPECT_EQ(ini.keys("set"), (std::vector<std::string>{"FLSZ_ZY", "IsImportJBXX", "BZSM", "MustFix", "ZJCX",
                                                       "Single", "Mixed", "Empty"}));
  EXPECT_TRUE(ini.keys("Missing").empty());
}

TEST(IniFile, MissingFileGivesDefaults) {
  TempDir dir;
  IniFile ini(dir / "Config.ini");
  EXPECT_FALSE(ini.exists());
  EXPECT_EQ(ini.readString("Other", "prjjjgf", "d"), "d");
  EXPECT_EQ(ini.readInteger("Other", "TimeOut", 10000), 10000);
  EXPECT_TRUE(ini.readBool("Other", "CanPrintReport", true));
  EXPECT_TRUE(ini.sections().empty());
  // A default-constructed IniFile has no path and reports no file.
  EXPECT_FALSE(IniFile().exists());
}

// A file's bytes before, the edits to make, and the exact bytes expected after save.
struct WriteCase {
  const char* name;
  std::string before;
  std::function<void(IniFile&)> edit;
  std::string after;
};

TEST(IniFile, WritesChangeOnlyTheLinesConcerned) {
  // The bytes 0xFF 0xFE are not valid GBK, so this line shows that bytes the edits do not touch
  // pass through unchanged.
  const std::string comment = std::string("; ") + std::string(kGbkComment) + " \xFF\xFE odd bytes";
  const WriteCase cases[] = {
      {"replace keeps the file's spelling of the key",
       comment + "\r\n[Set]\r\nBZSM=0\r\n  Odd line  \r\n\r\n[Other]\r\nTimeOut=10\r\n",
       [](IniFile& f) { f.writeString("set", " bzsm ", "1"); },
       comment + "\r\n[Set]\r\nBZSM=1\r\n  Odd line  \r\n\r\n[Other]\r\nTimeOut=10\r\n"},
      {"new key goes before the blank lines ending its section",
       comment + "\r\n[Set]\r\nBZSM=0\r\n  Odd line  \r\n\r\n[Other]\r\nTimeOut=10\r\n",
       [](IniFile& f) { f.writeString("Set", "NewKey", "v"); },
       comment + "\r\n[Set]\r\nBZSM=0\r\n  Odd line  \r\nNewKey=v\r\n\r\n[Other]\r\nTimeOut=10\r\n"},
      {"new section goes at the end",
       comment + "\r\n[Set]\r\nBZSM=0\r\n",
       [](IniFile& f) { f.writeInteger(" New ", " Count ", -5); },
       comment + "\r\n[Set]\r\nBZSM=0\r\n[New]\r\nCount=-5\r\n"},
      {"erase removes the line only",
       "[Set]\r\nA=1\r\nB=2\r\n;c\r\n",
       [](IniFile& f) {
         // Only the first call removes a line; a missing key or a missing section changes nothing.
         f.eraseKey("SET", "a");
         f.eraseKey("Set", "Missing");
         f.eraseKey("Missing", "B");
       },
       "[Set]\r\nB=2\r\n;c\r\n"},
      {"LF files stay LF",
       "[A]\nx=1\n",
       [](IniFile& f) {
         // The line ending is taken from the file, so new lines here end in LF, and booleans are
         // written as 1 and 0.
         f.writeBool("A", "y", true);
         f.writeBool("B", "z", false);
       },
       "[A]\nx=1\ny=1\n[B]\nz=0\n"},
      {"an unterminated last line gets an end before new lines",
       "[A]\nx=1",
       [](IniFile& f) { f.writeString("A", "y", "2"); },
       "[A]\nx=1\ny=2\n"},
      {"an untouched unterminated file is saved as it was",
       "[A]\r\nx=1",
       [](IniFile& f) { f.writeString("A", "x", "1"); },
       "[A]\r\nx=1"},
      {"only the first duplicate key is replaced",
       "[A]\r\nx=1\r\nX=2\r\n",
       [](IniFile& f) { f.writeString("a", "X", "3"); },
       "[A]\r\nx=3\r\nX=2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeBytes(dir / "a.ini", c.before);
    IniFile ini(dir / "a.ini");
    c.edit(ini);
    ini.save();
    EXPECT_EQ(readBytes(dir / "a.ini"), c.after);
  }
}

TEST(IniFile, SaveCreatesFileAndFolderAndLeavesNoTemporaryFile) {
  TempDir dir;
  auto path = dir / "sub" / "deeper" / "Setting.ini";
  IniFile ini(path);
  ini.writeBool(" Set ", " FLSZ_ZY", true);
  ini.save();
  EXPECT_TRUE(ini.exists());
  // A new file gets CRLF endings and trimmed names.
  EXPECT_EQ(readBytes(path), "[Set]\r\nFLSZ_ZY=1\r\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path.parent_path())) ++files;
  // Only the ini file may remain in its folder after saving.
  EXPECT_EQ(files, 1);
  EXPECT_EQ(IniFile(path).readInteger("set", "flsz_zy", 0), 1);
}

TEST(IniFile, SaveFailuresRaise) {
  TempDir dir;
  writeBytes(dir / "file", "x");
  // The parent path is a regular file, so the folders for the ini file cannot be created.
  IniFile underAFile(dir / "file" / "a.ini");
  underAFile.writeString("A", "b", "c");
  EXPECT_THROW(underAFile.save(), VarnokError);
  // Saving without a path also raises.
  EXPECT_THROW(IniFile().save(), VarnokError);
}

TEST(IniFile, ChineseNamesAndValuesAreGbkOnDisk) {
  TempDir dir;
  {
    IniFile ini(dir / "Info.ini");
    ini.writeString("工程", "名称", "投标文件");
    ini.save();
  }
  const std::string expected =
      "[" + std::string(kGbkProject) + "]\r\n" + std::string(kGbkName) + "=" + std::string(kGbkBidFiles) + "\r\n";
  EXPECT_EQ(readBytes(dir / "Info.ini"), expected);

  IniFile again(dir / "Info.ini");
  // Reading converts back, so the GBK bytes come out as the UTF-8 names and value.
  EXPECT_EQ(again.readString("工程", "名称"), "投标文件");
  EXPECT_EQ(again.sections(), std::vector<std::string>{"工程"});
  // Rewriting the value leaves the section and key lines as they were.
  again.writeString("工程", "名称", "工程");
  again.save();
  EXPECT_EQ(readBytes(dir / "Info.ini"), "[" + std::string(kGbkProject) + "]\r\n" + std::string(kGbkName) + "=" +
                                             std::string(kGbkProject) + "\r\n");
}

}  // namespace
}  // namespace varnok
