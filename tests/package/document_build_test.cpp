// The document's descriptor files and the archive step's promise to keep the previous document.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <pugixml.hpp>

#include "package/archive_thread.h"
#include "package/bus_conf.h"
#include "package/document_build.h"
#include "package/prj_info_conf.h"
#include "package/zip_reader.h"
#include "shell/errors.h"
#include "support/temp_dir.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

// The installed default data sits two levels above the fixtures folder, under
// installation/default.
fs::path installedData() { return fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default"; }

TEST(PrjInfoConf, InstalledFileIsTheOneTheProgramPublishes) {
  // The shipped PrjInfoConf must equal what defaultPrjInfoConf produces byte for byte, and parse
  // into as many tender and bid entries as the two published-info lists hold.
  EXPECT_EQ(readBytes(installedData() / kPrjInfoConfName), defaultPrjInfoConf());
  const auto maps = readPrjInfoConf(installedData() / kPrjInfoConfName);
  EXPECT_EQ(maps.tender.size(), tenderPublishedInfo().size());
  EXPECT_EQ(maps.bid.size(), bidPublishedInfo().size());
  EXPECT_EQ(maps.tender.at("JBXX_ZB_ZBR"), "ZB_Prj_Zbr");
  EXPECT_EQ(maps.bid.at("YSST_GCHZ_HJ"), "TB_Prj_Tbzj");
  // A variable the bid publishes is no tender variable, and the other way round.
  for (const auto& [source, token] : maps.bid) EXPECT_EQ(maps.tender.count(source), 0u) << source;
}

TEST(PrjInfoConf, MissingOrDamagedFileSaysSo) {
  TempDir dir;
  // A null content leaves the file unwritten, so the first case reads a missing file and the
  // second an unclosed element; the missing case must come first because both share dir and the
  // second writes the file. Returning normally fails the test.
  const std::pair<const char*, const char*> cases[] = {{nullptr, "缺少PrjInfoConf.xml"},
                                                       {"<root><projectinfo>", "PrjInfoConf.xml已损坏"}};
  for (const auto& [content, message] : cases) {
    if (content) writeBytes(dir / kPrjInfoConfName, content);
    try {
      readPrjInfoConf(dir / kPrjInfoConfName);
      ADD_FAILURE() << message;
    } catch (const VarnokError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// Fixture whose home serves as install folder and parent of the project and tender folders at
// once.
class BusConfFill : public ::testing::Test {
 protected:
  TempDir home;
  DocumentBuild build() {
    // exeDir is set to home below, so copying the installed PrjInfoConf there each time makes
    // fillBusConf use the shipped token mapping.
    fs::copy_file(installedData() / kPrjInfoConfName, home / kPrjInfoConfName, fs::copy_options::overwrite_existing);
    DocumentBuild b;
    b.exeDir = home.path();
    b.projectDir = home / "我的工程";
    b.workDir = home / "我的工程" / "Temp";
    b.projectName = "引水工程";
    b.companyName = "建设单位";
    b.package = home / "招标文件" / "引水工程.QX";
    b.pdf = home / "我的工程" / "引水工程.PDF";
    // Each entry is a source variable, a value and a third field; the tender test shows only the
    // first and third entries reach zbinfo, while the empty, unmapped, bid and "3" entries do not.
    b.basicInfo = {{"JBXX_ZB_ZBR", "水利局", "1"}, {"JBXX_TB_TBR", "投标公司", "2"},
                   {"JBXX_GCSX_GCMC", "引水工程", "0"}, {"", "无引用号", "1"}, {"JBXX_UNMAPPED", "x", "1"},
                   {"JBXX_ZB_ZBDL", "锁定", "3"}};
    return b;
  }
  pugi::xml_document load() {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file((home / kBusConfName).c_str()));
    return doc;
  }
  // Flattens each node child into token=value in document order, so a whole group compares as one
  // vector.
  static std::vector<std::string> nodes(const pugi::xml_node& group) {
    std::vector<std::string> out;
    for (auto n : group.children("node"))
      out.push_back(std::string(n.attribute("token").value()) + "=" + n.attribute("value").value());
    return out;
  }
};

TEST_F(BusConfFill, TenderFromTheDefaultFile) {
  auto b = build();
  b.tender = true;
  fillBusConf(b);
  auto doc = load();
  const auto root = doc.document_element();
  EXPECT_STREQ(root.attribute("prjname").value(), "引水工程");
  // With no earlier bus file in home, the written one lists 3 files.
  EXPECT_STREQ(root.child("files").attribute("count").value(), "3");
  EXPECT_EQ(nodes(root.child("projectinfo").child("zbinfo")),
            (std::vector<std::string>{"ZB_Prj_Zbr=水利局", "ZB_Prj_ProjectName=引水工程"}));
}

TEST_F(BusConfFill, BidKeepsTheTenderIdentityAndReplacesTheLastProjectInfo) {
  // A bus file from the tender step is already present, with its own id and name, two file
  // elements without names and a stale tbinfo.
  writeBytes(home / kBusConfName,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><bus prjversion=\"3\" prjid=\"{T}\" prjname=\"招标的名称\">"
             "<files count=\"2\"><file type=\".QX\"/><file type=\".pdf\"/></files>"
             "<projectinfo><tbinfo><node token=\"old\" value=\"old\"/></tbinfo></projectinfo></bus>");
  auto b = build();
  b.tender = false;
  fillBusConf(b);
  auto doc = load();
  const auto root = doc.document_element();
  EXPECT_STREQ(root.attribute("prjid").value(), "{T}");
  EXPECT_STREQ(root.attribute("prjname").value(), "招标的名称");  // a bid does not rename the tender
  EXPECT_STREQ(root.attribute("companyname").value(), "建设单位");
  // The count stays 2, yet deliveredFiles below finds the package and PDF names set in build(), so
  // the existing file elements are filled in.
  EXPECT_STREQ(root.child("files").attribute("count").value(), "2");
  int infos = 0;
  // The old projectinfo must be replaced, not joined by a second one.
  for ([[maybe_unused]] auto n : root.children("projectinfo")) ++infos;
  EXPECT_EQ(infos, 1);
  // Only the bid variable is written to tbinfo, and the old node is gone.
  EXPECT_EQ(nodes(root.child("projectinfo").child("tbinfo")), (std::vector<std::string>{"TB_Prj_Tbr=投标公司"}));
  const auto files = deliveredFiles(home / kBusConfName);
  EXPECT_EQ(files.package, "引水工程.QX");
  EXPECT_EQ(files.pdf, "引水工程.PDF");
}

TEST(DeliveredFiles, FirstOfEachTypeAndOnlyPlainNames) {
  TempDir dir;
  // The first .pdf element names ../b.pdf, and d.pdf lies outside the files element, so neither
  // may be picked.
  writeBytes(dir / kBusConfName,
             "<bus><files><file name=\"a.QX\" type=\".QX\"/><file name=\"../b.pdf\" type=\".pdf\"/>"
             "<file name=\"c.QX\" type=\".QX\"/></files><more><file name=\"d.pdf\" type=\".pdf\"/></more></bus>");
  const auto f = deliveredFiles(dir / kBusConfName);
  EXPECT_EQ(f.package, "a.QX");
  EXPECT_EQ(f.pdf, "");  // the first PDF element names a path outside the document
  // A missing bus file gives empty names instead of an exception.
  EXPECT_EQ(deliveredFiles(dir / "missing.xml").package, "");
}

TEST(DocumentArchive, LeftoverCopyOfAnUnfinishedRunIsRestored) {
  TempDir dir;
  // Only a .bak from an interrupted run exists; there is no bid.tbs.
  writeBytes(dir / "bid.tbs.bak", "the previous document");
  writeBytes(dir / "a.txt", "a");
  // The file cannot be read, so the new archive fails and the old document comes back.
  EXPECT_FALSE(runDocumentArchive({{dir / "a.txt", "a.txt"}, {"/proc/self/status", "status"}}, dir / "bid.tbs", "pw"));
  // After the failure the .bak is moved back to bid.tbs, not left beside it.
  EXPECT_EQ(readBytes(dir / "bid.tbs"), "the previous document");
  EXPECT_FALSE(fs::exists(dir / "bid.tbs.bak"));
}

TEST(DocumentArchive, KilledWhileWritingLeavesThePreviousDocumentWhole) {
  TempDir dir;
  writeBytes(dir / "bid.tbs", "the previous document");
  {
    // 24 MiB of pseudo-random bytes seeded with 1, so every run writes the same data and writing
    // takes long enough for the parent to catch it.
    std::ofstream big(dir / "big.bin", std::ios::binary);
    std::mt19937 gen(1);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 24; ++i) {
      for (auto& c : block) c = static_cast<char>(gen());
      big.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  // The archive runs in a forked child so the parent can stop it mid-write with SIGKILL; _exit
  // skips the child's copy of TempDir and gtest's exit handlers, so the child never deletes the
  // folder the parent still checks.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    runDocumentArchive({{dir / "big.bin", "big.bin"}}, dir / "bid.tbs", "pw");
    ::_exit(0);
  }
  // Kill it as soon as the new archive is being written.
  bool writing = false;
  // Polls every 2 ms for about 6 seconds for a non-empty .part file in the folder, the sign that
  // the new archive is being written.
  for (int i = 0; i < 3000 && !writing; ++i) {
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".part" && fs::file_size(e.path()) > 0) writing = true;
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The checks come after the child is reaped, so a failed assertion cannot leave it running.
  ASSERT_TRUE(writing);
  // WIFSIGNALED shows the child died from the kill instead of finishing first.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readBytes(dir / "bid.tbs"), "the previous document");
  // The next run restores nothing it does not need to and replaces the document whole.
  writeBytes(dir / "a.txt", "a");
  ASSERT_TRUE(runDocumentArchive({{dir / "a.txt", "a.txt"}}, dir / "bid.tbs", "pw"));
  const ZipReader reader(dir / "bid.tbs");
  // The document is now a real archive readable with the password, replacing the plain-text
  // previous one.
  EXPECT_EQ(reader.read(reader.find("a.txt"), "pw"), "a");
  EXPECT_FALSE(fs::exists(dir / "bid.tbs.bak"));
}

}  // namespace
}  // namespace varnok::test
