// What a command on the open project writes back: nothing when it changed nothing, and only the
// files and tables it changed otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cli_installation.h"
#include "data/project_xml.h"
#include "data/vn_database.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::delivered;
using test::Installation;

struct FileState {
  std::string bytes;
  fs::file_time_type time;
  bool operator==(const FileState&) const = default;
};

// Every file under the project folder (working folder and session file).
std::map<std::string, FileState> snapshot(const fs::path& folder) {
  std::map<std::string, FileState> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      out[fs::relative(e.path(), folder).string()] = {test::readBytes(e.path()), fs::last_write_time(e.path())};
  return out;
}

std::vector<std::string> changedFiles(const std::map<std::string, FileState>& before,
                                      const std::map<std::string, FileState>& after) {
  std::vector<std::string> out;
  for (const auto& [name, state] : after)
    if (!before.count(name) || !(before.at(name) == state)) out.push_back(name);
  for (const auto& [name, state] : before)
    if (!after.count(name)) out.push_back(name + " (gone)");
  return out;
}

// Every record of every table, child lists included, by table code.
std::map<std::string, std::string> tables(const fs::path& file) {
  TVnDataBase db(file);
  db.loadAll();
  std::map<std::string, std::string> out;
  for (const auto& t : tableCatalog()) {
    std::string& s = out[std::string(t.code)];
    const auto& l = db.list(t.id);
    for (int i = 0; i < l.count(); ++i) {
      s.append(reinterpret_cast<const char*>(l.item(i).data()), l.item(i).size());
      if (t.kind != RecordKind::BillItem) continue;
      const auto& b = static_cast<const TFBFXDataItem&>(l.item(i));
      for (const TDataList* c : {static_cast<const TDataList*>(&b.feeLines()), static_cast<const TDataList*>(&b.normContents())})
        for (int k = 0; k < c->count(); ++k) s.append(reinterpret_cast<const char*>(c->item(k).data()), c->item(k).size());
    }
  }
  return out;
}

TEST(UnchangedCli, CommandsWriteOnlyWhatTheyChanged) {
  const Installation tender("tender");
  tender.ok("new --name 青龙河工程 --company 青龙河管理处 --password p1 --lock-password p2");
  tender.ok("set-basic-info JBXX_ZB_ZBR 青龙河管理处");
  tender.ok("import-interface '" + delivered(tender, "import_tender.xml", "青龙河.招标清单").string() +
            "' --subproject 1 --tender");
  const fs::path project = tender.work().parent_path();
  const auto sprjs = readSubProjectList(tender.work() / kProjectXmlName);
  ASSERT_EQ(sprjs.size(), 1u);
  const fs::path tableFile = tender.work() / sprjs[0].sprjfilename;

  // Commands that leave the project as it is, one of them setting a text to the value it has.
  for (const char* command : {"check --mode 1", "show JZBF", "set-basic-info JBXX_ZB_ZBR 青龙河管理处"}) {
    SCOPED_TRACE(command);
    const auto before = snapshot(project);
    tender.ok(command);
    EXPECT_EQ(changedFiles(before, snapshot(project)), std::vector<std::string>{});
  }

  // One text: the project file and the basic information of sub-project 1, nothing else.
  const auto before = snapshot(project);
  const auto tablesBefore = tables(tableFile);
  tender.ok("set-basic-info JBXX_ZB_ZBR 青龙河水利局");
  const auto changed = changedFiles(before, snapshot(project));
  std::vector<std::string> expected{"Temp/" + std::string(kProjectXmlName), "Temp/" + sprjs[0].sprjfilename};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(changed, expected);
  const auto tablesAfter = tables(tableFile);
  for (const auto& [code, records] : tablesBefore)
    if (code == "JBXX")
      EXPECT_NE(tablesAfter.at(code), records);
    else
      EXPECT_TRUE(tablesAfter.at(code) == records) << code;
}

}  // namespace
}  // namespace varnok
