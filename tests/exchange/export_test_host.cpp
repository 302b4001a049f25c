/*
 * Builds a bid-mode project for export tests in an installation folder. The constructor prepares
 * the folders under it, fills the project attributes and creates a project XML object in the
 * working folder, which it does not load. addSubProject then appends sub-projects, each with a
 * table file named after a fresh GUID. The free helpers append basic-information, item and line
 * rows.
 */
#include "export_test_host.h"

#include "shell/guid.h"

namespace varnok::test {

ExportTestHost::ExportTestHost(const std::filesystem::path& home) {
  context_.folders = Folders::under(home);
  context_.folders.prepare();
  context_.setInfo.IsTender = false;
  TPrjAttri attributes;
  attributes.ProjectName = "示例工程";
  attributes.Basis = "水利工程工程量清单计价规范";
  attributes.ProjectGuid = kExportProjectGuid;
  context_.prjAttri = attributes;
  projectXml_ = std::make_unique<TVnXmlDataBase>(context_.folders.workDir / kProjectXmlName);
}

TSPrjData& ExportTestHost::addSubProject(const std::string& name, const std::string& billGuid) {
  // The new GUID names both the sub-project and its table file, "<guid>.dat".
  const std::string guid = guidToString(newGuid());
  // The index is the count before the push, so the first sub-project gets 0.
  subs_.push_back(std::make_unique<TSPrjData>(nullptr, false, subProjectCount(),
                                              context_.folders.workDir / (guid + ".dat"), name, billGuid, guid));
  return *subs_.back();
}

TDataItem& addInfo(TDataList& list, const std::string& variable, const std::string& content) {
  TDataItem& item = list.item(list.add());
  item.setText(jbxx::Variable, variable);
  item.setText(jbxx::Content, content);
  // Unlike the export test's own helper, this one also sets the name to the variable.
  item.setText(jbxx::Name, variable);
  return item;
}

TDataItem& addItem(TVnDataBase& db, TableId table, int type, const std::string& name) {
  TDataList& list = db.list(table);
  TDataItem& item = list.item(list.add());
  item.setText(fbfx::Type, std::to_string(type));
  item.setText(fbfx::Name, name);
  // As in the test file: counted after the add, so the first row gets "1".
  item.setText(fbfx::OrdCode, std::to_string(list.count()));
  return item;
}

TDataItem& addLine(TVnDataBase& db, TableId table, int level, const std::string& name) {
  TDataList& list = db.list(table);
  TDataItem& item = list.item(list.add());
  item.setInt(oounit::Level, level);
  item.setText(oounit::Name, name);
  item.setDouble(oounit::Total, 0);
  return item;
}

}  // namespace varnok::test
