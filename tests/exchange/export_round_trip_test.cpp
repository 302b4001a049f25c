// A bid sub-project holding every table the interface file carries, every kind of row, lines below
// bills and norms, titles at every level and awkward texts, exported and imported into a fresh bid
// project of the same bill: every field the format carries must come back as it left.
#include <gtest/gtest.h>

#include <iconv.h>

#include <functional>

#include "data/data_list.h"
#include "data/records.h"
#include "exchange/interface_commands.h"
#include "fake_host.h"
#include "shell/encoding.h"
#include "shell/guid.h"
#include "shell/numbers.h"
#include "support/item_fields.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBill = "{0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3}";
constexpr const char* kSuccess = "导出标准接口数据成功！";

// Texts a bill really holds now and then: markup, quotes, characters GB2312 lacks (镕, the euro
// sign), blanks at both ends, a tab and line breaks, a reference typed as text, a long name.
const std::vector<std::string> kOddTexts = {
    "O'Neil \"A\" <&> ]]>", "朱镕基路 €5", "  两端空格  ", "列\t分隔", "第一行\r\n第二行", "&#x9555; 照字面",
    std::string(), std::string(300, 'x') + std::string("长") + std::string(150, 'y')};

// Values that test the number forms: one that needs 17 digits, exponent forms, a negative one.
const std::vector<double> kOddNumbers = {0.1 + 0.2, 1e-7, 123456789012.34, -2.5, 1e15, 0, 7, 14814.17};

// Every field but the identity and the origin: the rows come back under new ones.
std::string describe(const TDataItem& item) { return everyField(item, false, false); }

std::vector<std::string> describe(const TDataList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(describe(list.item(i)));
  return out;
}

// Every line of every item, prefixed with the item's position.
std::vector<std::string> describeLines(const TDataList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) {
    const auto& item = static_cast<const TFBFXDataItem&>(list.item(i));
    for (int k = 0; k < item.normContents().count(); ++k)
      out.push_back(std::to_string(i) + " 资源 " + describe(item.normContents().item(k)));
    for (int k = 0; k < item.feeLines().count(); ++k)
      out.push_back(std::to_string(i) + " 费用 " + describe(item.feeLines().item(k)));
  }
  return out;
}

// Fills every field of an item: texts from the odd ones, numbers from the odd ones, by a seed.
void fillAll(TDataItem& item, int seed, const std::function<bool(const FieldDef&)>& skip = {}) {
  int n = seed;
  for (const FieldDef& f : item.layout().fields) {
    if (&f == &item.layout().fields[0] || f.name == "flaglock" || (skip && skip(f))) continue;
    ++n;
    switch (f.type) {
      case FieldType::ShortString:
      case FieldType::Text:
        item.setText(f, kOddTexts[static_cast<size_t>(n) % kOddTexts.size()] + std::to_string(n));
        break;
      case FieldType::Double: item.setDouble(f, kOddNumbers[static_cast<size_t>(n) % kOddNumbers.size()]); break;
      case FieldType::Int32: item.setInt(f, n * 7 - 40); break;
      case FieldType::Bool: item.setBool(f, n % 2 == 0); break;
      case FieldType::Guid: break;
    }
  }
}

struct Rows {
  TDataList& list;
  int seed;

  TFBFXDataItem& add(const std::string& type, const std::string& variable) {
    auto& item = static_cast<TFBFXDataItem&>(list.item(list.add()));
    fillAll(item, seed += 37);
    item.setText(fbfx::Type, type);
    item.setText(fbfx::Variable, variable);
    item.setBool(fbfx::Mainflag, type == "8");
    return item;
  }
};

// Resource lines sharing one code share what the file keeps once per code.
void addResource(TFBFXDataItem& item, const std::string& code, int seed) {
  TDataItem& line = item.normContents().item(item.normContents().add());
  fillAll(line, seed);
  line.setText(dehl::Code, code);
  line.setText(dehl::OrdCode, "O" + code);
  line.setText(dehl::Unit, "m3");
  line.setText(dehl::Name, "资源" + code);
  line.setText(dehl::Spe, "规格" + code);
  line.setDouble(dehl::Price, 10.5 + static_cast<double>(code.size()));
  line.setText(dehl::ResourceType, "1");
}

void addFee(TFBFXDataItem& item, int seed) {
  fillAll(item.feeLines().item(item.feeLines().add()), seed);
}

// A bill section with titles of every level, a row before the first title, a title whose parent
// level is missing, every row kind, and lines found by the item's variable and by the norm's DEID.
void fillSection(TDataList& list, const std::string& prefix, int seed) {
  Rows rows{list, seed};
  addFee(rows.add("8", prefix + "_BEFORE"), seed + 1);  // before any title
  rows.add("1", prefix + "_ROOT");                      // its own variable, not the section's
  for (int level = 2; level <= 6; ++level) rows.add(std::to_string(level), prefix + "_T" + std::to_string(level));
  TFBFXDataItem& bill = rows.add("8", prefix + "_QD1");
  addResource(bill, "R001", seed + 2);
  addResource(bill, "R002", seed + 3);
  addFee(bill, seed + 4);
  TFBFXDataItem& norm = rows.add("10", "");  // lines under its DEID
  norm.setInt(fbfx::DEID, seed + 501);
  addResource(norm, "R001", seed + 5);
  addFee(norm, seed + 6);
  TFBFXDataItem& namedNorm = rows.add("10", prefix + "_DE2");  // lines under its variable
  addResource(namedNorm, prefix + "R9", seed + 7);
  rows.add("11", prefix + "_DF");
  rows.add("7", prefix + "_ZG");
  rows.add("9", prefix + "_QF");
  rows.add("2", prefix + "_T2B");
  rows.add("4", prefix + "_GAP");  // no level-3 title above it
  rows.add("8", prefix + "_QD2");
  rows.add("", prefix + "_NOTYPE");
}

TDataItem& addLevelled(TDataList& list, int level, const std::string& variable, int seed) {
  TDataItem& item = list.item(list.add());
  fillAll(item, seed);
  item.setInt(oounit::Level, level);
  item.setText(oounit::Variable, variable);
  return item;
}

// Every table the interface file carries, filled; the basic information as the tender gave it.
void fillProject(FakeHost& host) {
  TVnDataBase& db = host.database();
  int seed = 0;
  for (const char* variable : {"JBXX_GCSX_GCMC", "JBXX_GCSX_HTBH", "JBXX_TB_TBR", "JBXX_OTHER"}) {
    TDataItem& info = host.projectXml().basicInfo().item(host.projectXml().basicInfo().add());
    fillAll(info, seed += 11);
    info.setText(jbxx::Variable, variable);
    info.setInt(jbxx::Flaglock, 2);
  }
  for (int i = 0; i < 2; ++i) fillAll(db.list(TableId::FLSZ).item(db.list(TableId::FLSZ).add()), seed += 13);

  fillSection(db.list(TableId::JZGC), "JZ", 100);
  fillSection(db.list(TableId::JDGC), "JD", 200);
  fillSection(db.list(TableId::JSGC), "JS", 300);
  fillSection(db.list(TableId::CSXM), "CS", 400);

  // Levels that nest, repeat and skip.
  const std::vector<int> levels = {1, 2, 3, 2, 1, 3, 2, 0};
  int n = 0;
  for (const int level : levels) {
    addLevelled(db.list(TableId::QTXM), level, "QT_" + std::to_string(++n), seed += 17);
    addLevelled(db.list(TableId::LXXM), level, "LX_" + std::to_string(n), seed += 17);
    addLevelled(db.list(TableId::GCHZ), level, "HZ_" + std::to_string(n), seed += 17);
  }
}

// What the format cannot carry (fields without an attribute) as a new row has it.
void clearUncarried(TVnDataBase& db) {
  TDataList& rates = db.list(TableId::FLSZ);
  for (int i = 0; i < rates.count(); ++i) {
    TDataItem& r = rates.item(i);
    for (const FieldDef* f : {&flsz::MeasuresUpper, &flsz::MeasuresLower, &flsz::PriceDiscount})
      r.setDouble(*f, kNotSetDouble);
    r.setInt(flsz::RateId, kNotSet);
    r.setText(flsz::Reference, "");
  }
  for (int i = 0; i < db.list(TableId::QTXM).count(); ++i) db.list(TableId::QTXM).item(i).setText(oounit::Code, "");
  for (int i = 0; i < db.list(TableId::GCHZ).count(); ++i) {
    db.list(TableId::GCHZ).item(i).setText(oounit::Quantity, "");
    db.list(TableId::GCHZ).item(i).setDouble(oounit::Price, kNotSetDouble);
  }
}

// Whether bytes are text a strict GB2312 reader takes.
bool strictGb2312(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = bytes;
  std::string out(bytes.size() * 3 + 16, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
  iconv_close(cd);
  return ok;
}

struct RoundTrip {
  FakeHost bidder{false, {{"一标段", kBill}}};
  TempDir out;
  fs::path file() const { return out / "1-一标段.XML"; }
  std::optional<ExchangeReport> exported;

  void exportIt() {
    bidder.scripted().answerFolder(out.path().string());
    exported = runExportCommand(bidder);
  }
};

TEST(ExportRoundTrip, EveryFieldTheFormatCarriesComesBackIntoAFreshBidProject) {
  RoundTrip trip;
  fillProject(trip.bidder);
  trip.exportIt();
  ASSERT_TRUE(trip.exported);
  TVnDataBase& source = trip.bidder.database();

  const std::string bytes = readBytes(trip.file());
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);
  EXPECT_TRUE(strictGb2312(bytes)) << "the declared encoding holds";
  EXPECT_NE(bytes.find("&#x9555;"), std::string::npos) << "镕 goes out as a reference";
  EXPECT_NE(bytes.find("&#x20AC;"), std::string::npos) << "the euro sign too";
  EXPECT_NE(bytes.find("Guid=\"" + std::string(kBill) + "\""), std::string::npos);

  // A fresh bid project of the same bill: the tender's basic information, nothing priced yet.
  FakeHost fresh(false, {{"一标段", kBill}});
  fresh.database().basicInfo().assign(source.basicInfo());
  for (int i = 0; i < fresh.database().basicInfo().count(); ++i)
    fresh.database().basicInfo().item(i).setText(jbxx::Content, "");
  fresh.scripted().answerOpenFile(trip.file().string());
  const auto imported = runImportCommand(fresh);
  ASSERT_TRUE(imported) << ::testing::PrintToString(fresh.scripted().messages());
  TVnDataBase& back = fresh.database();

  clearUncarried(source);
  for (TableId t : {TableId::JBXX, TableId::FLSZ, TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM,
                    TableId::QTXM, TableId::LXXM, TableId::GCHZ}) {
    SCOPED_TRACE(tableInfo(t).code);
    EXPECT_EQ(describe(back.list(t)), describe(source.list(t)));
  }
  for (TableId t : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
    SCOPED_TRACE(tableInfo(t).code);
    EXPECT_EQ(describeLines(back.list(t)), describeLines(source.list(t)));
    EXPECT_GT(describeLines(back.list(t)).size(), 5u);
  }
  // The basic information keeps its identities; the rows the bid brought are new to the project.
  EXPECT_EQ(render(back.basicInfo(), {&jbxx::UID}), render(source.basicInfo(), {&jbxx::UID}));
}

TEST(ExportRoundTrip, WhatTheFormatCannotCarryIsNamedAndTheMessageSaysSo) {
  RoundTrip trip;
  fillProject(trip.bidder);
  TVnDataBase& db = trip.bidder.database();
  // Two items sharing a variable: their lines have no key of their own.
  Rows rows{db.list(TableId::JZGC), 900};
  addFee(rows.add("8", "JZ_SAME"), 901);
  addFee(rows.add("8", "JZ_SAME"), 902);
  // A resource code already written with another name: the file keeps one name per code.
  TFBFXDataItem& other = rows.add("8", "JZ_OTHER");
  addResource(other, "R001", 903);
  other.normContents().item(0).setText(dehl::Name, "另一个名称");
  // Tables the format has no place for.
  db.list(TableId::ZYCL).add();
  db.list(TableId::ZYCL).add();
  db.list(TableId::PHB).add();

  trip.exportIt();
  ASSERT_TRUE(trip.exported);
  const std::string log = trip.exported->text();
  for (const char* expected : {"1-一标段.XML JZGC.ZMQF：读入 ", "所属行的变量为空或与其他行重复（定额行的定额号亦然），未写入：2 行",
                               "1-一标段.XML JZGC.DEHL：读入 ",
                               "与先写入的同编码资源的名称、规格、单位、单价或类型不同，按先写入的读回：1 行",
                               "1-一标段.XML ZYCL：读入 2 行，采用 0 行，未采用 2 行", "接口文件不含此表，未导出：2 行",
                               "1-一标段.XML PHB：读入 1 行", "费率ID：接口文件无此项，2 行的值未写入",
                               "1-一标段.XML QTXM：读入 8 行，采用 8 行", "编码：接口文件无此项，8 行的值未写入",
                               "数量：接口文件无此项，8 行的值未写入", "单价：接口文件无此项，"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  const auto messages = trip.bidder.scripted().messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind(std::string(kSuccess) + "\n但以下数据接口文件无法容纳，未导出（详见 Log.txt）：\n", 0), 0u)
      << messages[0];
  EXPECT_NE(messages[0].find("1-一标段.XML ZYCL：接口文件不含此表，未导出 2 行"), std::string::npos) << messages[0];
}

TEST(ExportRoundTrip, AFullyCarriedExportSaysOnlyThatItSucceeded) {
  RoundTrip trip;
  TVnDataBase& db = trip.bidder.database();
  Rows rows{db.list(TableId::CSXM), 0};
  rows.add("1", "");
  addFee(rows.add("8", "CS_1"), 5);
  trip.exportIt();
  ASSERT_TRUE(trip.exported);
  EXPECT_EQ(trip.bidder.scripted().messages(), std::vector<std::string>{kSuccess});
  for (const auto& t : trip.exported->tables) EXPECT_FALSE(t.lostAnything()) << t.table;
}

TEST(ExportRoundTrip, EachFileCarriesItsOwnSubProjectsBill) {
  const struct {
    const char* name;
    std::string bill;
    std::string written;  // the file's Guid
  } cases[] = {{"A", "{11111111-2222-4333-8444-555555555555}", "{11111111-2222-4333-8444-555555555555}"},
               {"B", "{66666666-7777-4888-9999-AAAAAAAAAAAA}", "{66666666-7777-4888-9999-AAAAAAAAAAAA}"},
               {"C", "", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"}};  // never filled from a bill: the project's
  std::vector<std::pair<std::string, std::string>> subs;
  for (const auto& c : cases) subs.emplace_back(c.name, c.bill);
  FakeHost host(false, subs);
  TempDir out;
  host.scripted().answerFolder(out.path().string());
  ASSERT_TRUE(runExportCommand(host));
  int n = 0;
  for (const auto& c : cases) {
    const fs::path file = out / (std::to_string(++n) + "-" + c.name + ".XML");
    EXPECT_NE(readBytes(file).find("Guid=\"" + c.written + "\""), std::string::npos) << c.name;
    // A bid project of that bill takes its own file back.
    if (c.bill.empty()) continue;
    FakeHost again(false, {{c.name, c.bill}});
    again.scripted().answerOpenFile(file.string());
    EXPECT_TRUE(runImportCommand(again)) << c.name << ::testing::PrintToString(again.scripted().messages());
  }
}

}  // namespace
}  // namespace varnok::test
