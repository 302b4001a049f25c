/*
 * Checks the packaging layer: the attribute file's exact byte layout and how decoding treats
 * damaged input, the order in which a working folder's files go into a package and which PDFs each
 * mode and setting adds, refusal of names pointing outside the folder, a pack-unpack-pack round
 * trip, and the TThreadCompress worker's percent, done and failure callbacks. fillWorkDir builds
 * one folder with every kind of file, and names and Recorder turn results into plain strings for
 * comparison.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/project_xml.h"
#include "data/records.h"
#include "package/archive_thread.h"
#include "package/attribute_file.h"
#include "package/working_folder.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Four bytes of n, least significant first; 258 gives 02 01 00 00.
std::string le32(std::uint32_t n) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
  return s;
}
// A length-prefixed string as the attribute file stores it: the byte count as le32, then the
// bytes, already GBK when the caller converts them.
std::string str(const std::string& gbk) { return le32(static_cast<std::uint32_t>(gbk.size())) + gbk; }

TEST(AttributeFile, ByteLayout) {
  TPrjAttri a;
  a.ProjectPassword = "pw";
  a.ListLockPassword = "";
  a.ProjectName = "水库工程";
  a.DocumentLabel = "L1";
  a.MachineStamp = "C01;a;b;c;d";
  a.GeneratingMark = "True";
  a.CompanyName = "水利公司";
  // Two leading bytes, then seven length-prefixed strings in field order; the Chinese fields are
  // GBK, the others go in unchanged.
  const std::string expected = std::string("\x01\x00", 2) + str("pw") + str("") + str(utf8ToGbk("水库工程")) + str("L1") +
                               str("C01;a;b;c;d") + str("True") + str(utf8ToGbk("水利公司"));
  EXPECT_EQ(encodeAttributeFile(a), expected);

  TPrjAttri b;
  // Decoding turns GBK back into UTF-8 and also fills PricingSoftwareCode with the part of
  // MachineStamp before the first semicolon.
  decodeAttributeFile(expected, b);
  EXPECT_EQ(b.ProjectName, "水库工程");
  EXPECT_EQ(b.CompanyName, "水利公司");
  EXPECT_EQ(b.MachineStamp, "C01;a;b;c;d");
  EXPECT_EQ(b.PricingSoftwareCode, "C01");
  EXPECT_EQ(b.GeneratingMark, "True");
}

TEST(AttributeFile, CompanyByteAndDamage) {
  const std::string noCompany = std::string("\x00\x07", 2) + str("p") + str("l") + str("n") + str("d") + str("") + str("");
  TPrjAttri a;
  a.CompanyName = "之前的公司";
  // With a first byte of 0 and six strings and nothing after them, decoding works and leaves
  // CompanyName as it was.
  decodeAttributeFile(noCompany, a);
  EXPECT_EQ(a.CompanyName, "之前的公司");
  EXPECT_EQ(a.ProjectName, "n");

  // Re-encoding a with its kept company gives a full record to cut the damaged variants from.
  const std::string full = encodeAttributeFile(a);
  // "company missing" keeps a's own leading bytes but stops where the company string should start;
  // 0xFFFFFFF0 is negative as a signed 32-bit length, and 1000 runs past the three bytes that
  // follow.
  const struct {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"one byte", "\x01"},
      {"cut inside a string", full.substr(0, full.size() - 2)},
      {"company missing", full.substr(0, noCompany.size())},
      {"negative length", std::string("\x00\x00", 2) + le32(0xFFFFFFF0u)},
      {"length past the end", std::string("\x00\x00", 2) + le32(1000) + "abc"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    // Every damaged input must throw before changing the target, so no partly decoded record
    // overwrites good fields, and the same bytes read from disk must give false.
    TPrjAttri before;
    before.ProjectName = "unchanged";
    TPrjAttri after = before;
    EXPECT_THROW(decodeAttributeFile(c.bytes, after), VarnokError);
    EXPECT_EQ(after.ProjectName, "unchanged");
    TempDir dir;
    writeBytes(dir / "ATemp.arr", c.bytes);
    EXPECT_FALSE(readAttributeFile(dir / "ATemp.arr", after));
  }
  TempDir dir;
  TPrjAttri out;
  // A file that does not exist also reads as false.
  EXPECT_FALSE(readAttributeFile(dir / "ATemp.arr", out));
  writeAttributeFile(dir / "ATemp.arr", a);
  EXPECT_TRUE(readAttributeFile(dir / "ATemp.arr", out));
  EXPECT_EQ(out.CompanyName, "之前的公司");

  out.Basis = "2002";
  out.ProjectGuid = "{A}";
  // Basis and ProjectGuid must round-trip through writeInfoIni and readInfoIni.
  writeInfoIni(dir.path(), out);
  TPrjAttri info;
  readInfoIni(dir.path(), info);
  EXPECT_EQ(info.Basis, "2002");
  EXPECT_EQ(info.ProjectGuid, "{A}");
}

// A working folder with every kind of file, bid-only PDFs included.
void fillWorkDir(const fs::path& w) {
  // stray.txt is named nowhere, so it shows which files the package leaves out.
  for (const char* f : {"ATemp.zb", "ATemp.tb", "FLSZ.ini", "ATemp.arr", "ZB.xml", "Version.ini", "Info.ini",
                        "招标说明.pdf", "投标说明.pdf", "投标函附录.pdf", "a.dat", "b.dat", "detail.doc", "stray.txt"})
    writeBytes(w / f, std::string("content of ") + f);
  // Written 2 before 1, so the expected 1.xml-then-2.xml order shows these entries are sorted by
  // name.
  writeBytes(w / "招标清单" / "2.xml", "2");
  writeBytes(w / "招标清单" / "1.xml", "1");
  // gone.dat is named but never written, and the expected list leaves it out.
  writeSubProjectList(w / "ATemp.xml", {{"{1}", "", "一", "a.dat"}, {"{2}", "", "二", "b.dat"}, {"{3}", "", "三", "gone.dat"}});
  TQTZYXMXmlDataList q;
  q.item(q.add()).setText(qtzyxm::FileName, "detail.doc");
  q.item(q.add()).setText(qtzyxm::FileName, "");
  // The detail list is saved into the same ATemp.xml, and the sub-project names must survive it,
  // since the expected tail holds a.dat, b.dat and detail.doc; the empty file name adds nothing.
  q.saveToXml(w / "ATemp.xml");
}

std::vector<std::string> names(const std::vector<PackItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.name);
  return out;
}

TEST(Package, ItemsFollowTheOrderModeAndSettings) {
  TempDir dir;
  fillWorkDir(dir.path());
  const std::vector<std::string> head = {"ATemp.zb", "ATemp.tb", "FLSZ.ini", "ATemp.arr", "ZB.xml", "招标清单/1.xml",
                                         "招标清单/2.xml", "Version.ini"};
  const std::vector<std::string> tail = {"a.dat", "b.dat", "detail.doc", "ATemp.xml", "Info.ini"};
  // The middle of the order depends on mode and settings: in tender mode both switches give only
  // 招标说明.pdf, while in bid mode BZSM adds the two description PDFs and TBHFL the appendix, in that
  // order.
  const struct {
    const char* what;
    bool tender, bzsm, tbhfl;
    std::vector<std::string> pdfs;
  } cases[] = {
      {"tender, no PDFs", true, false, false, {}},
      {"tender, both switches", true, true, true, {"招标说明.pdf"}},
      {"bid, descriptions", false, true, false, {"招标说明.pdf", "投标说明.pdf"}},
      {"bid, appendix", false, false, true, {"投标函附录.pdf"}},
      {"bid, both", false, true, true, {"招标说明.pdf", "投标说明.pdf", "投标函附录.pdf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.BZSM = c.bzsm;
    s.TBHFL = c.tbhfl;
    auto expected = head;
    expected.insert(expected.end(), c.pdfs.begin(), c.pdfs.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(names(packageItems(dir.path(), c.tender, s)), expected);
  }
}

TEST(Package, NamesFromTheProjectFileMustStayInside) {
  // A name climbing out with ../, an absolute one and one in a subfolder are all refused, so names
  // must be plain file names.
  for (const char* evil : {"../outside.dat", "/etc/passwd", "sub/x.dat"}) {
    SCOPED_TRACE(evil);
    TempDir dir;
    writeBytes(dir / "outside.dat", "secret");
    const auto w = dir / "work";
    writeSubProjectList(w / "ATemp.xml", {{"{1}", "", "一", evil}});
    EXPECT_THROW(packageItems(w, true, {}), VarnokError);
    // packWorkingFolder reports the same refusal as a result instead of throwing, names the
    // offending entry and creates no package.
    const auto result = packWorkingFolder(w, dir / "p.QX", "", true, {});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(evil), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(dir / "p.QX"));
    // A package already there is kept as it was.
    writeBytes(dir / "old.QX", "the package as saved before");
    // A failed pack over an existing package leaves its bytes alone.
    EXPECT_FALSE(packWorkingFolder(w, dir / "old.QX", "", true, {}).ok);
    EXPECT_EQ(readBytes(dir / "old.QX"), "the package as saved before");
  }
}

TEST(Package, PackUnpackPackGivesTheSameEntries) {
  TempDir dir;
  fillWorkDir(dir / "w1");
  writeBytes(dir / "p1.QX", "old package");
  // The old p1.QX is read-only, yet packing over it must still succeed.
  fs::permissions(dir / "p1.QX", fs::perms::owner_read);
  Settings s;
  s.BZSM = true;
  // Bid mode with BZSM, so PDFs from the middle of the order are packed too.
  auto r = packWorkingFolder(dir / "w1", dir / "p1.QX", "", false, s);
  ASSERT_TRUE(r.ok) << r.error;
  std::string error;
  ASSERT_TRUE(unpackPackage(dir / "p1.QX", dir / "w2", "", &error)) << error;
  r = packWorkingFolder(dir / "w2", dir / "p2.QX", "", false, s);
  ASSERT_TRUE(r.ok) << r.error;

  // Both packages must match entry by entry in order, name, CRC and content, so unpacking keeps
  // everything packing uses.
  const ZipReader a(dir / "p1.QX"), b(dir / "p2.QX");
  ASSERT_EQ(a.entries().size(), b.entries().size());
  for (std::size_t i = 0; i < a.entries().size(); ++i) {
    EXPECT_EQ(a.entries()[i].name, b.entries()[i].name);
    EXPECT_EQ(a.entries()[i].crc, b.entries()[i].crc);
    EXPECT_EQ(a.read(static_cast<int>(i)), b.read(static_cast<int>(i)));
  }
  EXPECT_FALSE(fs::exists(dir / "w2" / "stray.txt"));
  EXPECT_EQ(readBytes(dir / "w2" / "招标清单" / "1.xml"), "1");
  // A null error pointer is accepted.
  EXPECT_TRUE(unpackPackage(dir / "p1.QX", dir / "w3", "", nullptr));
  // A missing package fails and fills the error text.
  EXPECT_FALSE(unpackPackage(dir / "missing.QX", dir / "w4", "", &error));
  EXPECT_FALSE(error.empty());
}

// Collects each worker callback as one "mode text" line under a mutex, since callbacks may run on
// the worker's thread; tests read events only after wait().
struct Recorder {
  std::mutex m;
  std::vector<std::string> events;
  ArchiveEvents hooks() {
    ArchiveEvents e;
    e.percent = [this](int mode, int p) { add(std::to_string(mode) + " " + std::to_string(p) + "%"); };
    e.done = [this](int mode) { add(std::to_string(mode) + " done"); };
    e.failed = [this](int mode, const std::string& t) { add(std::to_string(mode) + " " + t); };
    return e;
  }
  void add(std::string s) {
    std::lock_guard lock(m);
    events.push_back(std::move(s));
  }
};

TEST(ArchiveThread, ReportsPercentDoneAndFailure) {
  TempDir dir;
  writeBytes(dir / "a.txt", std::string(300000, 'a'));
  {
    Recorder rec;
    // Compress reports as mode 1, and its last two events must be 100% and then done.
    TThreadCompress t({TCompressData::Compress, {{dir / "a.txt", "a.txt"}}, dir / "a.tbs", {}, "tv7305"}, rec.hooks());
    t.start();
    t.wait();
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.back(), "1 done");
    EXPECT_EQ(rec.events[rec.events.size() - 2], "1 100%");
  }
  {
    Recorder rec;
    // Extract, mode 2, reads the archive just made with the same password.
    TThreadCompress t({TCompressData::Extract, {}, dir / "a.tbs", dir / "out", "tv7305"}, rec.hooks());
    t.start();
    t.wait();
    EXPECT_EQ(rec.events.back(), "2 done");
    EXPECT_EQ(readBytes(dir / "out" / "a.txt"), std::string(300000, 'a'));
  }
  // Each failure must give exactly one event: the mode, a failure prefix and text ending in a
  // space; only the start and the last character are checked.
  const struct {
    const char* what;
    TCompressData job;
    std::string prefix;
  } failures[] = {
      {"wrong password", {TCompressData::Extract, {}, dir / "a.tbs", dir / "o2", "nope"}, "2 解压失败！失败原因："},
      {"not an archive", {TCompressData::Extract, {}, dir / "a.txt", dir / "o3", ""}, "2 解压失败！失败原因："},
      {"unwritable target", {TCompressData::Compress, {{dir / "a.txt", "a.txt"}}, dir / "no" / "x.tbs", {}, ""},
       "1 压缩失败！失败原因："},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    Recorder rec;
    TThreadCompress t(f.job, rec.hooks());
    t.start();
    t.wait();
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].rfind(f.prefix, 0), 0u) << rec.events[0];
    EXPECT_EQ(rec.events[0].back(), ' ');
  }
  // Extracting without a target does nothing and reports nothing.
  Recorder rec;
  TThreadCompress t({TCompressData::Extract, {}, dir / "a.tbs", {}, "tv7305"}, rec.hooks());
  t.start();
  t.wait();
  EXPECT_TRUE(rec.events.empty());
}

TEST(DocumentArchive, OldDocumentSurvivesAFailedRun) {
  TempDir dir;
  writeBytes(dir / "bid.tbs", "the previous document");
  writeBytes(dir / "a.txt", "a");
  // A file whose size changes while it is read makes the worker fail half-way.
  std::string failure;
  EXPECT_FALSE(runDocumentArchive({{dir / "a.txt", "a.txt"}, {"/proc/self/status", "status"}}, dir / "bid.tbs",
                                  "tv7305", {}, &failure));
  // The failure text starts with the compress-failure prefix without the mode number the worker's
  // events carry.
  EXPECT_EQ(failure.rfind("压缩失败！失败原因：", 0), 0u) << failure;
  EXPECT_EQ(readBytes(dir / "bid.tbs"), "the previous document");
  EXPECT_FALSE(fs::exists(dir / "bid.tbs.bak"));

  std::vector<int> percents;
  // The progress callback receives percentages and must be called at least once.
  ASSERT_TRUE(runDocumentArchive({{dir / "a.txt", "a.txt"}}, dir / "bid.tbs", "tv7305",
                                 [&](int p) { percents.push_back(p); }, &failure));
  // A successful run also removes its .bak.
  EXPECT_FALSE(fs::exists(dir / "bid.tbs.bak"));
  EXPECT_FALSE(percents.empty());
  const ZipReader reader(dir / "bid.tbs");
  EXPECT_EQ(reader.read(reader.find("a.txt"), "tv7305"), "a");
}

}  // namespace
}  // namespace varnok
