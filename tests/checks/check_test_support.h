/*
 * Lets check tests build table-set rows in one chained expression, run a single registered check
 * type through the standard factory into a local sink, and compare findings as Seen values that
 * print readably on failure. Numeric fields of each new row are zeroed before the test sets only
 * what it needs.
 */
#pragma once
// Builders for small table sets, a findings collector and a stand-in project window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "checks/check_base.h"
#include "checks/check_types.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "support/null_child.h"
#include "data/ichild_d.h"

namespace varnok::test {

// Numbers of a new record start at 0 here, so a test states only what matters to it.
inline void zeroNumbers(TDataItem& item) {
  // Only Double and Int32 fields are written; text fields keep their defaults and the Int32 field
  // named flaglock keeps what the new record held.
  for (const auto& f : item.layout().fields) {
    if (f.type == FieldType::Double) item.setDouble(f, 0);
    if (f.type == FieldType::Int32 && f.name != "flaglock") item.setInt(f, 0);
  }
}

// Holds a reference to one record; each setter writes a field and returns the same Row, so
// addItem(db, JZ, "8").set(fbfx::Total, 5).set(fbfx::Rate, 2) fills one row.
struct Row {
  TDataItem& item;
  Row& set(const FieldDef& f, double v) {
    item.setDouble(f, v);
    return *this;
  }
  Row& setInt(const FieldDef& f, int v) {
    item.setInt(f, v);
    return *this;
  }
  Row& text(const FieldDef& f, const std::string& v) {
    item.setText(f, v);
    return *this;
  }
};

inline Row addRow(TDataList& list) {
  // add() returns the new record's index, which item() turns back into a reference.
  TDataItem& item = list.item(list.add());
  zeroNumbers(item);
  return Row{item};
}

// An item-table row of the given Type text.
inline Row addItem(TVnDataBase& db, TableId table, const std::string& type) {
  return addRow(db.list(table)).text(fbfx::Type, type);
}

// A summary line (GCHZ, QTXM, LXXM).
inline Row addLine(TVnDataBase& db, TableId table, const std::string& variable, double total, int level = 1) {
  return addRow(db.list(table)).text(oounit::Variable, variable).set(oounit::Total, total).setInt(oounit::Level, level);
}

inline Row addInfo(TDataList& jbxx, const std::string& variable, const std::string& content) {
  return addRow(jbxx).text(jbxx::Variable, variable).text(jbxx::Content, content);
}

inline Row addFeeLine(TDataItem& norm, const std::string& name, const std::string& formula, double rate) {
  // The static_cast requires norm to be a TFBFXDataItem; its fee lines form a list of their own on
  // that record.
  auto& lines = static_cast<TFBFXDataItem&>(norm).feeLines();
  return addRow(lines).text(deqf::Name, name).text(deqf::Formula, formula).set(deqf::Rate, rate);
}

struct CollectingSink : ICheckResultSink {
  CheckResultList results;
  void AddResult(const std::string& code, std::unique_ptr<TCheckResult> r) override {
    results.push_back({code, std::move(r)});
  }
};

// A finding reduced to what tests compare.
struct Seen {
  std::string code;
  int row;
  std::string value;
  std::string calValue;
  // The defaulted comparison and the printer below let EXPECT_EQ compare vectors of Seen and show
  // each finding as code, row, value and cal value.
  bool operator==(const Seen&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.code << " row " << s.row << " value '" << s.value << "' cal '" << s.calValue << "'}";
}
inline std::vector<Seen> seen(const CheckResultList& list) {
  std::vector<Seen> out;
  for (const auto& e : list) out.push_back({e.code, e.result->RowId, e.result->Value, e.result->CalValue});
  return out;
}

class FakeChild : public test::NullChild {
 public:
  std::string area, category, nature, projectName = "示例工程";
  // Counts and the located log show how often grids were committed or refreshed and which rows
  // were asked to be shown; RefreshGrids returns the new count.
  int commits = 0, refreshes = 0;
  std::vector<std::tuple<int, std::string, int>> located;

  void CommitGrids(bool, const ChildProgressFn&) override { ++commits; }
  int RefreshGrids() override { return ++refreshes; }
  std::string GetConstructionArea() override { return area; }
  std::string GetProjectCategory() override { return category; }
  std::string GetProjectNature() override { return nature; }
  std::string GetProjectName() override { return projectName; }
  int LocateRow(int sub, const std::string& code, int row) override {
    located.emplace_back(sub, code, row);
    return 0;
  }
};

// Runs one registered check over a table set and returns its findings.
struct CheckRun {
  std::string description = "测试规则";
  bool tenderMode = true;
  const TVariables* variables = nullptr;
  const SubProjectList* subProjects = nullptr;
  IChildD* window = nullptr;

  // CheckType and Name both become checkType; the check gets the optional variables, sub-project
  // list and window, runs over db with an empty second argument, and the sink's findings are moved
  // out.
  CheckResultList run(const std::string& checkType, TVnDataBase& db) const {
    TCheckConfigItem rule;
    rule.CheckType = checkType;
    rule.Description = description;
    rule.Name = checkType;
    CollectingSink sink;
    auto check = TCheckFactory::standard().create(checkType, rule, subProjects, window,
                                                  CheckEnv{&sink, variables, tenderMode});
    check->Check(db, {});
    return std::move(sink.results);
  }
};

}  // namespace varnok::test
