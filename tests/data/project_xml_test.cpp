/*
 * Tests for reading and writing the project XML file: creating its skeleton, the basic-information
 * and specialty lists, the sub-project list, the two-list table set over one file, and the plain
 * file name check. Each test builds a file from strings in its own TempDir, loads or saves it
 * through the code under test, and then re-reads it with pugixml to check which elements and
 * attributes are there and in what order. Loads drop single bad elements but leave a list
 * untouched when the file, the root element or the list element is missing. Saves replace only the
 * first list element of their kind and refuse to overwrite a file that is not well-formed XML.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "data/project_xml.h"
#include "data/records.h"
#include "shell/errors.h"
#include "shell/guid.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Two well-formed GUID strings in braces, used as uid values of elements that must load.
const char* kUid1 = "{11111111-2222-3333-4444-555555555555}";
const char* kUid2 = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// Builds one jbxx element; flaglock and whether sunit is written are parameters so a test can make
// an element bad in exactly one way.
std::string jbxxElement(const std::string& ordcode, const std::string& uid, const std::string& flaglock = "0",
                        bool withUnit = true) {
  std::string s = "<jbxx ordcode=\"" + ordcode + "\" sname=\"名称\" ";
  if (withUnit) s += "sunit=\"元\" ";
  return s + "content=\"内容\" remark=\"\" referencenum=\"JBXX_ZB\" required=\"是\" flaglock=\"" + flaglock +
         "\" uid=\"" + uid + "\"/>";
}

// Wraps a body in the XML declaration and a bus root with prjtype sl, the shape of a project file.
std::string projectFile(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bus prjtype=\"sl\">" + body + "</bus>\n";
}

// Names of the root's direct children in document order, duplicates kept; EXPECT rather than
// ASSERT lets a failed load simply yield an empty list.
std::vector<std::string> rootChildNames(const std::filesystem::path& file) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(file.c_str()));
  std::vector<std::string> names;
  for (auto n : doc.document_element().children()) names.emplace_back(n.name());
  return names;
}

TEST(ProjectXml, SkeletonIsWrittenOnceWithItsAttributesInOrder) {
  TempDir dir;
  const auto file = dir / "sub" / "ATemp.xml";
  ensureProjectXml(file);
  const std::string text = readBytes(file);
  // rfind with position 0 only matches at the start, so this checks the declaration opens the
  // file.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
  EXPECT_NE(text.find(kProjectXmlSkeleton), std::string::npos) << text;

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  std::vector<std::string> attrs;
  for (auto a : doc.document_element().attributes()) attrs.emplace_back(a.name());
  // The root's attributes must come in this fixed order, not just be present.
  EXPECT_EQ(attrs, (std::vector<std::string>{"prjversion", "prjname", "companyname", "prjid", "version", "prjlawer",
                                             "prjzjy", "prjtype"}));
  EXPECT_STREQ(doc.document_element().attribute("prjtype").value(), "sl");

  writeBytes(file, projectFile("<keep/>"));
  ensureProjectXml(file);  // an existing file is never replaced
  EXPECT_EQ(rootChildNames(file), std::vector<std::string>{"keep"});
}

// Both items get every field set, so a field the writer or reader skips shows up in the comparison
// below.
TEST(ProjectXml, BasicInformationRoundTripsWithEveryField) {
  TempDir dir;
  const auto file = dir / "ATemp.xml";
  TJBXXXmlDataList out;
  for (int k = 0; k < 2; ++k) {
    auto& item = out.item(out.add());
    item.setText(jbxx::OrdCode, "0" + std::to_string(k));
    item.setText(jbxx::Name, "工程名称" + std::to_string(k));
    item.setText(jbxx::Unit, "万元");
    // Ampersand, angle brackets and quotes must be escaped on save and restored on load.
    item.setText(jbxx::Content, "内容 & <符号> \"引号\"");
    item.setText(jbxx::Remark, "备注");
    item.setText(jbxx::Variable, "JBXX_ZB_GCMC");
    item.setText(jbxx::Required, "是");
    // A negative and a positive flaglock show the integer keeps its sign and value through the
    // file.
    item.setInt(jbxx::Flaglock, k == 0 ? -3 : 17);
  }
  out.saveToXml(file);

  TJBXXXmlDataList in;
  ASSERT_TRUE(in.loadFromXml(file));
  ASSERT_EQ(in.count(), 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    // Every field is compared by its type; uid is never set here, so the value the new item was
    // created with must survive the round trip.
    for (const auto& f : jbxx::kFields) {
      if (f.type == FieldType::Guid)
        EXPECT_EQ(in.item(k).getGuid(f), out.item(k).getGuid(f));
      else if (f.type == FieldType::Int32)
        EXPECT_EQ(in.item(k).getInt(f), out.item(k).getInt(f));
      else
        EXPECT_EQ(in.item(k).getText(f), out.item(k).getText(f)) << f.name;
    }
  }
  // Attributes in the written order.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  std::vector<std::string> attrs;
  // The attribute order of a written jbxx element is fixed as well.
  for (auto a : doc.document_element().child("jbxxs").first_child().attributes()) attrs.emplace_back(a.name());
  EXPECT_EQ(attrs, (std::vector<std::string>{"ordcode", "sname", "sunit", "content", "remark", "referencenum",
                                             "required", "flaglock", "uid"}));
}

TEST(ProjectXml, LongTextsAreCutToTheirFields) {
  TempDir dir;
  const auto file = dir / "ATemp.xml";
  // An ordcode of 45 characters is longer than the field holds.
  writeBytes(file, projectFile("<jbxxs>" + jbxxElement(std::string(45, '7'), kUid1) + "</jbxxs>"));
  TJBXXXmlDataList list;
  ASSERT_TRUE(list.loadFromXml(file));
  // The read value is cut to the field's 30 bytes rather than being rejected.
  EXPECT_EQ(list.item(0).getText(jbxx::OrdCode), std::string(30, '7'));
}

// One bad element among good neighbours: the bad one is dropped, the rest load.
TEST(ProjectXml, UnreadableElementsAreSkipped) {
  const struct {
    const char* what;
    std::string element;
  } cases[] = {
      {"empty uid", jbxxElement("B", "")},
      {"uid not a GUID", jbxxElement("B", "{1234}")},
      {"flaglock not an integer", jbxxElement("B", kUid2, "x1")},
      {"attribute missing", jbxxElement("B", kUid2, "0", false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir / "ATemp.xml";
    // The bad element sits between two good ones, and the last has flaglock 5, so reading on after
    // the bad one is checked too.
    writeBytes(file, projectFile("<jbxxs>" + jbxxElement("A", kUid1) + c.element +
                                 jbxxElement("C", "{99999999-2222-3333-4444-555555555555}", "5") + "</jbxxs>"));
    TJBXXXmlDataList list;
    ASSERT_TRUE(list.loadFromXml(file));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0).getText(jbxx::OrdCode), "A");
    EXPECT_EQ(list.item(1).getText(jbxx::OrdCode), "C");
    EXPECT_EQ(list.item(1).getInt(jbxx::Flaglock), 5);
  }

  // When the only element is unreadable, nothing loads and loadFromXml reports false.
  TempDir dir;
  writeBytes(dir / "ATemp.xml", projectFile("<jbxxs>" + jbxxElement("B", "") + "</jbxxs>"));
  TJBXXXmlDataList list;
  EXPECT_FALSE(list.loadFromXml(dir / "ATemp.xml"));
  EXPECT_EQ(list.count(), 0);
}

TEST(ProjectXml, ListStaysAsItIsWithoutItsElementOrFile) {
  const struct {
    const char* what;
    std::string content;  // empty: no file
  } cases[] = {
      {"no file", ""},
      {"not XML", "<bus><jbxxs>"},
      {"no list element", projectFile("<qtzyxms/>")},
      {"list element in another case", projectFile("<JBXXS>" + jbxxElement("A", kUid1) + "</JBXXS>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // An empty content string stands for no file at all.
    if (!c.content.empty()) writeBytes(dir / "ATemp.xml", c.content);
    TJBXXXmlDataList list;
    // The pre-filled item must survive each failed load, so a load that finds nothing leaves the
    // list untouched.
    list.item(list.add()).setText(jbxx::OrdCode, "kept");
    EXPECT_FALSE(list.loadFromXml(dir / "ATemp.xml"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0).getText(jbxx::OrdCode), "kept");
  }
}

TEST(ProjectXml, SavingReplacesTheListElementThatIsRead) {
  TempDir dir;
  const auto file = dir / "ATemp.xml";
  // Upper-case JBXXS, a sprjs, the lower-case jbxxs with an attribute of its own, and an unrelated
  // element with text.
  writeBytes(file, projectFile("<JBXXS first=\"1\"/><sprjs><sprj sprjguid=\"g\"/></sprjs><jbxxs second=\"1\"/>"
                               "<other a=\"b\">text</other>"));
  TJBXXXmlDataList list;
  list.item(list.add()).setText(jbxx::OrdCode, "X");
  list.saveToXml(file);
  // Saving twice shows the second save replaces the element again instead of adding another.
  list.saveToXml(file);
  // The replacement keeps its place among the root's children; nothing is added or reordered.
  EXPECT_EQ(rootChildNames(file), (std::vector<std::string>{"JBXXS", "sprjs", "jbxxs", "other"}));

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  const auto root = doc.document_element();
  EXPECT_STREQ(root.attribute("prjtype").value(), "sl");
  EXPECT_STREQ(root.child("JBXXS").attribute("first").value(), "1");
  EXPECT_STREQ(root.child("other").child_value(), "text");
  EXPECT_STREQ(root.child("sprjs").child("sprj").attribute("sprjguid").value(), "g");
  // The replaced element loses its old attributes, while every other element keeps its content.
  EXPECT_FALSE(root.child("jbxxs").attribute("second"));
  EXPECT_STREQ(root.child("jbxxs").child("jbxx").attribute("ordcode").value(), "X");
}

TEST(ProjectXml, WithTwoListElementsEverySaveIsReadBack) {
  TempDir dir;
  const auto file = dir / "ATemp.xml";
  // The file holds two elements of each list kind, each second one with different content.
  writeBytes(file, projectFile("<jbxxs>" + jbxxElement("A", kUid1) + "</jbxxs><jbxxs>" + jbxxElement("B", kUid2) +
                               "</jbxxs><qtzyxms><qtzyxm sname=\"一\" content=\"\" filename=\"\" flaglock=\"0\"/></qtzyxms>"
                               "<qtzyxms/><sprjs><sprj sprjguid=\"1\"/></sprjs><sprjs><sprj sprjguid=\"2\"/></sprjs>"));
  TJBXXXmlDataList basic;
  // Only the first jbxxs is read, so one item, A, is loaded.
  ASSERT_TRUE(basic.loadFromXml(file));
  ASSERT_EQ(basic.count(), 1);
  EXPECT_EQ(basic.item(0).getText(jbxx::OrdCode), "A");
  // Each save must land in the element that load reads, or the next load would not see the edit.
  for (const char* edit : {"A1", "A2"}) {
    basic.item(0).setText(jbxx::OrdCode, edit);
    basic.saveToXml(file);
    TJBXXXmlDataList again;
    ASSERT_TRUE(again.loadFromXml(file));
    EXPECT_EQ(again.item(0).getText(jbxx::OrdCode), edit);
  }

  TQTZYXMXmlDataList specialty;
  ASSERT_TRUE(specialty.loadFromXml(file));
  specialty.item(0).setText(qtzyxm::Name, "二");
  specialty.saveToXml(file);
  TQTZYXMXmlDataList specialtyAgain;
  ASSERT_TRUE(specialtyAgain.loadFromXml(file));
  EXPECT_EQ(specialtyAgain.item(0).getText(qtzyxm::Name), "二");

  // The sub-project list is written into the first sprjs in the same way.
  writeSubProjectList(file, {{kUid1, "", "甲", "a.dat"}});
  EXPECT_EQ(readSubProjectList(file), (std::vector<SubProjectEntry>{{kUid1, "", "甲", "a.dat"}}));
  // The second elements, never read, are still there.
  EXPECT_EQ(rootChildNames(file),
            (std::vector<std::string>{"jbxxs", "jbxxs", "qtzyxms", "qtzyxms", "sprjs", "sprjs"}));
}

TEST(ProjectXml, DamagedFileIsNeverOverwritten) {
  TempDir dir;
  const auto file = dir / "ATemp.xml";
  // The jbxxs element is never closed, so the file is not well-formed XML.
  const std::string damaged = "<bus prjtype=\"sl\"><jbxxs>";
  writeBytes(file, damaged);
  TQTZYXMXmlDataList list;
  list.add();
  // All three calls throw VarnokError instead of treating the file as empty.
  EXPECT_THROW(list.saveToXml(file), VarnokError);
  EXPECT_THROW(writeSubProjectList(file, {}), VarnokError);
  EXPECT_THROW(readSubProjectList(file), VarnokError);
  // The file's bytes are unchanged after all three calls.
  EXPECT_EQ(readBytes(file), damaged);
}

TEST(ProjectXml, SpecialtyItemsRoundTripAndSkipBadFlaglock) {
  TempDir dir;
  const auto file = dir / "ATemp.xml";
  TQTZYXMXmlDataList out;
  for (const char* name : {"附件一", "附件二"}) {
    auto& item = out.item(out.add());
    item.setText(qtzyxm::Name, name);
    item.setText(qtzyxm::Content, "说明");
    item.setText(qtzyxm::FileName, std::string(name) + ".pdf");
    item.setInt(qtzyxm::Flaglock, 2);
  }
  out.saveToXml(file);
  // specialtyFileNames returns the filename attribute of each item in list order.
  EXPECT_EQ(specialtyFileNames(file), (std::vector<std::string>{"附件一.pdf", "附件二.pdf"}));

  TQTZYXMXmlDataList in;
  ASSERT_TRUE(in.loadFromXml(file));
  ASSERT_EQ(in.count(), 2);
  EXPECT_EQ(in.item(1).getText(qtzyxm::Name), "附件二");
  EXPECT_EQ(in.item(1).getText(qtzyxm::FileName), "附件二.pdf");
  EXPECT_EQ(in.item(1).getInt(qtzyxm::Flaglock), 2);

  // The first item's empty flaglock is not an integer, so only b loads.
  writeBytes(file, projectFile("<qtzyxms><qtzyxm sname=\"a\" content=\"\" filename=\"\" flaglock=\"\"/>"
                               "<qtzyxm sname=\"b\" content=\"\" filename=\"b.doc\" flaglock=\"1\"/></qtzyxms>"));
  ASSERT_TRUE(in.loadFromXml(file));
  ASSERT_EQ(in.count(), 1);
  EXPECT_EQ(in.item(0).getText(qtzyxm::Name), "b");
}

TEST(ProjectXml, ProjectTableSetSavesWithProgressAndHoldsTwoLists) {
  TempDir dir;
  const auto file = dir / "w" / "ATemp.xml";
  TVnXmlDataBase db(file);
  // Constructing the table set creates the file.
  EXPECT_TRUE(std::filesystem::exists(file));
  // Looking a list up by table id returns the same object as its named accessor; any other table
  // id throws.
  EXPECT_EQ(&db.list(TableId::JBXX), &db.basicInfo());
  EXPECT_EQ(&db.list(TableId::QTZYXM), &db.specialtyItems());
  EXPECT_THROW(db.list(TableId::FLSZ), VarnokError);

  db.basicInfo().item(db.basicInfo().add()).setText(jbxx::Name, "n");
  db.specialtyItems().item(db.specialtyItems().add()).setText(qtzyxm::Name, "q");
  std::vector<std::string> calls;
  db.saveAll([&](int pos, int max, const std::string& text) {
    calls.push_back(std::to_string(pos) + "/" + std::to_string(max) + " " + text);
  });
  // Both lists report position 1 of 22, each with its own progress text.
  EXPECT_EQ(calls, (std::vector<std::string>{"1/22 正在保存基本信息数据...", "1/22 正在保存其他专业项目数据..."}));

  TVnXmlDataBase again(file);
  EXPECT_TRUE(again.loadAll());
  EXPECT_EQ(again.basicInfo().count(), 1);
  EXPECT_EQ(again.specialtyItems().count(), 1);

  // A file with specialty items but no basic information: load all answers for JBXX.
  TVnXmlDataBase only(dir / "only.xml");
  only.specialtyItems().add();
  // saveOne writes only the specialty list, so the file has no basic information.
  only.saveOne(only.specialtyItems());
  TVnXmlDataBase reread(dir / "only.xml");
  // loadAll returns false because JBXX is missing, yet the specialty list still loads.
  EXPECT_FALSE(reread.loadAll());
  EXPECT_EQ(reread.specialtyItems().count(), 1);
  TJBXXDataList foreign;
  // A list that is not one of this table set's own lists is not loaded.
  EXPECT_FALSE(reread.loadOne(foreign));
}

TEST(ProjectXml, SubProjectListRoundTripsAndKeepsTheLists) {
  TempDir dir;
  const auto file = dir / "ATemp.xml";
  TJBXXXmlDataList jb;
  jb.add();
  // The file starts out with only a jbxxs element.
  jb.saveToXml(file);
  const std::vector<SubProjectEntry> entries = {
      {kUid1, "", "一标段", "a.dat"},
      {kUid2, kUid1, "二标段", "b.dat"},
  };
  writeSubProjectList(file, entries);
  // Writing twice still leaves a single sprjs after jbxxs.
  writeSubProjectList(file, entries);
  EXPECT_EQ(readSubProjectList(file), entries);
  EXPECT_EQ(rootChildNames(file), (std::vector<std::string>{"jbxxs", "sprjs"}));
  // Reading a file that does not exist gives an empty list and creates the file.
  EXPECT_TRUE(readSubProjectList(dir / "fresh.xml").empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "fresh.xml"));
}

TEST(ProjectXml, PlainFileNames) {
  const std::pair<const char*, bool> cases[] = {
      {"a.dat", true},        {"{GUID}.dat", true}, {"说明 1.pdf", true}, {"..a", true},
      {"", false},            {".", false},         {"..", false},        {"../a.dat", false},
      {"sub/a.dat", false},   {"/etc/passwd", false}, {"..\\a.dat", false}, {"C:a.dat", false},
  };
  // A name counts as plain only when it is non-empty, is not . or .., and holds no slash,
  // backslash or drive colon; ..a is accepted because it is a name, not a path step.
  for (auto [name, plain] : cases) EXPECT_EQ(isPlainFileName(name), plain) << name;
}

}  // namespace
}  // namespace varnok
