/*
 * Checks the rules behind the project-attribute, sub-project name, version and about dialogs, with
 * ScriptedUi recording every message shown. Each confirmProjectAttributes call either shows
 * exactly one message and returns the field to focus, leaving the record untouched, or returns
 * nothing and writes the trimmed values into the record. The version tests go from Version.ini
 * through readVersionRecord to compareVersions and versionDialogText. The about-box test splits a
 * '$'-separated text into its lines.
 */
#include "shell/dialog_rules.h"

#include <gtest/gtest.h>

#include "shell/encoding.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
using test::ScriptedUi;
using test::TempDir;
using Field = ProjectAttrField;

// A set of fields that passes every check, in the order name, unit, password, its repeat, lock
// password, its repeat; each case below breaks one of them.
ProjectAttrFields complete() { return {"水库工程", "水利局", "p1", "p1", "l1", "l1"}; }

TEST(ProjectAttributes, ChecksRunInOrderAndFocusTheFailingField) {
  // Each case starts from complete() and applies one change; the first case breaks two fields yet
  // expects a single message, because checking stops at the first failure.
  struct Case {
    const char* what;
    void (*change)(ProjectAttrFields&);
    const char* message;
    Field focus;
  };
  const Case cases[] = {
      {"blank name and unit", [](ProjectAttrFields& f) { f.name = "  "; f.unit = ""; }, "请填写【工程名称】信息！", Field::Name},
      {"blank unit", [](ProjectAttrFields& f) { f.unit = " \t"; }, "请填写【建设单位】信息！", Field::Unit},
      // The name check comes before the passwords, even when those are empty.
      {"slash in name", [](ProjectAttrFields& f) { f.name = "a/b"; f.password = f.rePassword = ""; },
       "工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]", Field::Name},
      {"bracket in name", [](ProjectAttrFields& f) { f.name = "工程[1]"; }, "工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]",
       Field::Name},
      // Stored as GBK it would become "?"; 丂 and é are in GBK.
      {"character outside GBK", [](ProjectAttrFields& f) { f.name = "丂é水库한坝"; },
       "工程名称中的字符“한”无法保存（GBK编码中没有此字符），请换用其他字符！", Field::Name},
      {"no password", [](ProjectAttrFields& f) { f.password = " "; }, "请输入工程密码", Field::Password},
      {"no repeat", [](ProjectAttrFields& f) { f.rePassword = ""; }, "再次请输入工程密码", Field::Password},
      {"passwords differ", [](ProjectAttrFields& f) { f.rePassword = "p2"; }, "工程密码两次输入不一致！", Field::Password},
      {"no lock password", [](ProjectAttrFields& f) { f.lockPassword = ""; f.reLockPassword = ""; }, "请输入清单锁定密码",
       Field::LockPassword},
      {"no lock repeat", [](ProjectAttrFields& f) { f.reLockPassword = ""; }, "再次请输入清单锁定密码", Field::LockPassword},
      {"lock passwords differ", [](ProjectAttrFields& f) { f.reLockPassword = "l2"; }, "清单锁定密码两次输入不一致！",
       Field::LockPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fields = complete();
    c.change(fields);
    // A known ProjectName shows afterwards whether a rejected input leaked into the record.
    TPrjAttri attri;
    attri.ProjectName = "旧";
    ScriptedUi ui;
    // The result is the field to focus on failure and an empty optional on success.
    const auto focus = confirmProjectAttributes(fields, attri, ui);
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(*focus, c.focus);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(attri.ProjectName, "旧");  // nothing applied
  }
}

TEST(ProjectAttributes, AcceptedFieldsAreTrimmedAndSetTheBasis) {
  TPrjAttri attri;
  attri.Basis = "2014";
  ScriptedUi ui;
  // Padding around name, unit and passwords must be trimmed before the values are stored.
  const ProjectAttrFields fields{" 水库工程 ", " 水利局", " p1 ", " p1 ", "l1", "l1"};
  EXPECT_FALSE(confirmProjectAttributes(fields, attri, ui).has_value());
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(attri.ProjectName, "水库工程");
  EXPECT_EQ(attri.CompanyName, "水利局");
  EXPECT_EQ(attri.ProjectPassword, "p1");
  EXPECT_EQ(attri.ListLockPassword, "l1");
  // An accepted confirm sets Basis to 2018, whatever it held before.
  EXPECT_EQ(attri.Basis, "2018");
}

TEST(ProjectAttributes, EditModeKeepsPasswordsLeftUnchangedOrMasked) {
  TPrjAttri attri;
  attri.ProjectName = "工程";
  attri.CompanyName = "单位";
  attri.ProjectPassword = "old";
  attri.ListLockPassword = "lock";
  // New mode starts from empty fields; Edit mode fills them from the record, repeats included, so
  // confirming without changes passes the match checks.
  EXPECT_TRUE(projectAttrFields(ProjectAttrMode::New, attri).name.empty());
  auto fields = projectAttrFields(ProjectAttrMode::Edit, attri);
  EXPECT_EQ(fields.rePassword, "old");
  EXPECT_EQ(fields.reLockPassword, "lock");

  ScriptedUi ui;
  TPrjAttri unchanged = attri;
  EXPECT_FALSE(confirmProjectAttributes(fields, unchanged, ui).has_value());
  EXPECT_EQ(unchanged.ProjectPassword, "old");
  EXPECT_EQ(unchanged.ListLockPassword, "lock");

  // The test expects the '*' in the new project password to leave the stored one as it was, while
  // the lock password, with no '*', is replaced.
  fields.password = fields.rePassword = "ne*w";
  fields.lockPassword = fields.reLockPassword = "newlock";
  EXPECT_FALSE(confirmProjectAttributes(fields, attri, ui).has_value());
  EXPECT_EQ(attri.ProjectPassword, "old");
  EXPECT_EQ(attri.ListLockPassword, "newlock");
}

TEST(SubProjectName, EmptyNameOrOneGbkCannotHoldKeepsTheDialogOpen) {
  ScriptedUi ui;
  // Whitespace only and a name holding a character outside GBK are refused, each with one message;
  // the padded valid name passes silently.
  EXPECT_FALSE(acceptSubProjectName(" \t ", ui));
  EXPECT_TRUE(acceptSubProjectName(" 一标段 ", ui));
  EXPECT_FALSE(acceptSubProjectName("一标段😀", ui));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"单项工程名称不能为空！",
                                                     "单项工程名称中的字符“😀”无法保存（GBK编码中没有此字符），请换用其他字符！"}));
  // Carriage returns, newlines, tabs and spaces are all stripped from both ends.
  EXPECT_EQ(trimmedText("\r\n 一标段 \t"), "一标段");
}

TEST(VersionCheck, ComparesThreePartsAsTextAndTheFourthAsNumber) {
  struct Case {
    const char* program;
    const char* package;
    VersionMatch expected;
  };
  const Case cases[] = {
      {"3.5.0.1", "3.5.0.1", VersionMatch::Same},
      {"3.5.0.1", "3.5.0.7", VersionMatch::Compatible},
      {"3.5.0.10", "3.5.0.9", VersionMatch::Same},
      {"3.5.0.x", "3.5.0.2", VersionMatch::Compatible},  // a non-number counts as 0
      {"3.5.0.2", "3.5.0.x", VersionMatch::Same},
      {"3.5.1.1", "3.5.0.1", VersionMatch::Incompatible},
      {"3.5.0.1", "3.05.0.1", VersionMatch::Incompatible},  // compared as text
      {"3.5.0", "3.5.0", VersionMatch::Incompatible},        // three parts only
      {"3.5.0.1", "3.5.0", VersionMatch::Incompatible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " / " + c.package);
    // Only the version field of each record matters here; the other three stay empty.
    EXPECT_EQ(compareVersions({c.program, "", "", ""}, {c.package, "", "", ""}), c.expected);
  }
}

TEST(VersionCheck, RecordsComeFromVersionIniWithDefaults) {
  TempDir dir;
  // The file is written in GBK, and the record comes back in UTF-8.
  test::writeBytes(dir / "Version.ini",
                   utf8ToGbk("[SoftVersion]\r\nVersionNo=3.6.0.2\r\nAreaName=水利\r\n[Update]\r\nURL=http://x/dl\r\n"));
  const auto program = readVersionRecord(dir.path());
  EXPECT_EQ(program.versionNo, "3.6.0.2");
  EXPECT_EQ(program.areaName, "水利");
  EXPECT_EQ(program.url, "http://x/dl");
  const auto missing = readVersionRecord(dir / "none");
  EXPECT_EQ(missing.versionNo, "3.5.0.1");
  EXPECT_EQ(missing.url, kDefaultUpdateUrl);

  const VersionRecord package{"3.6.1.0", "江西", "http://other", ""};
  // The link text depends on the match, while the link target comes from the program's record, not
  // the package's.
  auto t = versionDialogText(program, package, VersionMatch::Incompatible);
  EXPECT_EQ(t.link, "主程序版本与文件版本不一致，请下载相应的程序打开此文件");
  EXPECT_EQ(t.linkUrl, "http://x/dl");
  EXPECT_EQ(t.programVersion, "3.6.0.2");
  EXPECT_EQ(t.packageArea, "江西");
  // Both records have an empty fourth field, so both standard lines stay empty.
  EXPECT_TRUE(t.programStandard.empty() && t.packageStandard.empty());
  EXPECT_EQ(versionDialogText(program, package, VersionMatch::Compatible).link, "当前版本不一致,但可以兼容使用，建议更新");
}

TEST(AboutBox, ThreeLinesFillTheTextAndTheVersionComesFromTheFile) {
  // The text is split at '$' into three trimmed lines, and the four numbers become the dotted
  // version after the label.
  auto a = aboutBoxText("标题", " 一 $二$ 三 ", std::array<int, 4>{1, 2, 3, 4});
  EXPECT_EQ(a.title, "标题");
  EXPECT_EQ(a.lines, (std::vector<std::string>{"一", "二", "三"}));
  EXPECT_EQ(a.version, "版本： 1.2.3.4");
  // A trailing '$' leaves an empty fourth piece that is tolerated; an empty text, two pieces or
  // four non-empty pieces give no lines at all.
  EXPECT_EQ(aboutBoxText("t", "一$二$三$", std::nullopt).lines.size(), 3u);
  for (const char* other : {"", "一$二", "一$二$三$四"}) EXPECT_TRUE(aboutBoxText("t", other, std::nullopt).lines.empty()) << other;
  // Without version numbers the label shows 0.0.0.0.
  EXPECT_EQ(aboutBoxText("t", "", std::nullopt).version, "版本： 0.0.0.0");
}

}  // namespace
}  // namespace varnok
