/*
 * Supplies the fake host for the exchange commands. The constructor writes the sub-project list
 * into the project XML, loads it and opens the sub-projects through the host. It then hooks the
 * window's saving commit so that the tables and the list are written to disk. RecordingWindow
 * records each commit and refresh by name. render turns a list into comparable strings, and
 * deliveredFile copies a fixture, optionally edited, to where a user would pick it.
 */
#include "fake_host.h"

#include "data/records.h"
#include "shell/encoding.h"
#include "shell/guid.h"
#include "shell/numbers.h"

namespace varnok::test {

void RecordingWindow::CommitGrids(bool save, const ChildProgressFn&) {
  calls.emplace_back(save ? "CommitGrids(save)" : "CommitGrids");
  // Only a saving commit with a hook set runs the save; the "CommitGrids" entry is recorded either
  // way.
  if (save && onSave) onSave();
}

int RecordingWindow::RefreshGrids() {
  calls.emplace_back("RefreshGrids");
  return 0;
}

FakeHost::FakeHost(bool tender, std::vector<std::pair<std::string, std::string>> subProjects, const std::string& area)
    : home_(area) {
  context_.folders = Folders::under(home_.path());
  context_.folders.prepare();
  context_.setInfo.IsTender = tender;
  TPrjAttri project;
  project.ProjectName = "青龙河堤防加固工程";
  project.ProjectGuid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
  context_.prjAttri = project;

  // The sub-project list is written and loaded before the sub-projects are opened from it.
  const auto xmlFile = workDir() / kProjectXmlName;
  std::vector<SubProjectEntry> entries;
  for (const auto& [name, billGuid] : subProjects) {
    const std::string guid = guidToString(newGuid());
    // Each sub-project's table file is named "<guid>.dat" after its own fresh GUID.
    entries.push_back({guid, billGuid, name, guid + ".dat"});
  }
  writeSubProjectList(xmlFile, entries);
  xml_ = std::make_unique<TVnXmlDataBase>(xmlFile);
  xml_->loadAll();
  subProjects_ = openSubProjects(*this, project.ProjectName);
  // Saves every sub-project's tables and then the sub-project list, so a test reading files after
  // a saving commit sees the committed data.
  window_.onSave = [this] {
    for (auto& s : subProjects_) s->database().saveAll();
    saveSubProjectList(workDir(), subProjects_);
  };
}

std::vector<std::string> FakeHost::storedBillGuids() const {
  std::vector<std::string> out;
  for (const auto& e : readSubProjectList(workDir() / kProjectXmlName)) out.push_back(e.qdguid);
  return out;
}

// Fields are joined with '|' in the order given. For example, a text "x", an unset double and true
// give "x|N|1".
std::vector<std::string> render(const TDataList& list, std::initializer_list<const FieldDef*> fields) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& item = list.item(i);
    std::string line;
    bool first = true;
    for (const FieldDef* f : fields) {
      if (!first) line += '|';
      first = false;
      switch (f->type) {
        case FieldType::ShortString:
        case FieldType::Text: line += item.getText(*f); break;
        case FieldType::Double: {
          const double v = item.getDouble(*f);
          line += v == kNotSetDouble ? "N" : formatGeneral(v);
          break;
        }
        case FieldType::Int32: {
          const auto v = item.getInt(*f);
          line += v == kNotSet ? "N" : std::to_string(v);
          break;
        }
        case FieldType::Bool: line += item.getBool(*f) ? "1" : "0"; break;
        case FieldType::Guid: line += guidToString(item.getGuid(*f)); break;
      }
    }
    out.push_back(line);
  }
  return out;
}

std::filesystem::path deliveredFile(const FakeHost& host, const std::string& fixture, const std::string& name) {
  return deliveredFile(host, fixture, name, "", "");
}

std::filesystem::path deliveredFile(const FakeHost& host, const std::string& fixture, const std::string& name,
                                    const std::string& from, const std::string& to) {
  std::string text = readBytes(exchangeFixture(fixture));
  if (!from.empty()) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again. For example, "a" to "aa" in "a-a" gives "aa-aa".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  const auto folder = host.home().path() / "delivered";
  std::filesystem::create_directories(folder);
  writeBytes(folder / name, text);
  return folder / name;
}

TDataItem& addInfo(TVnDataBase& db, const std::string& variable, const std::string& content, int flaglock) {
  TDataItem& item = db.basicInfo().item(db.basicInfo().add());
  item.setText(jbxx::Variable, variable);
  item.setText(jbxx::Content, content);
  item.setInt(jbxx::Flaglock, flaglock);
  return item;
}

}  // namespace varnok::test
