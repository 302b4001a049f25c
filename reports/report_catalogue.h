#pragma once
// The report classes behind the shipped forms: each fills the tables its templates print, by the
// field names, kinds and order the templates rely on.
#include <string>

#include "checks/check_session.h"
#include "reports/report_framework.h"

namespace varnok::reports {

// The row-kind label of an item's Type: 1 根, 2–6 部, 7 暂, 8 清, 9 清费, 10 定, 11 定费; any other
// text as it is.
std::string rowKindLabel(const std::string& type);

// Rounds as the cost breakdown does: moved by 0.0000001 away from zero, then to decimals places.
double breakdownRound(double value, int decimals);

// Basic information (JBXX, JBXXEX).
class TJBXXReport : public TReportBase {
 public:
  void buildDataSets() override;
  // The explanation forms: "表2-2 填表说明" of the tender folder prints the window's bid
  // statement in its object "Rich1", "表2-3 总说明" the tender statement.
  void setExplanation(bool on) { explanation_ = on; }

 protected:
  void adjustTemplate() override;

 private:
  bool explanation_ = false;
};

// Rate settings (FL).
class TFeeCalReport : public TReportBase {
 public:
  void buildDataSets() override;
};

// Resources (layout C).
class TRCJBaseReport : public TReportBase {
 public:
  void buildDataSets() override;

 protected:
  enum class Fill { All, OwnerMaterials, OwnerMachines };
  virtual void fillRows(DataTable& t);
  virtual void fillBlank(DataTable& t);
  void addRows(DataTable& t, TableId table, Fill fill, bool onlyMarked = false);
};
class TZYCLReport : public TRCJBaseReport {
 protected:
  void fillRows(DataTable& t) override;
};
class TCJHZReport : public TRCJBaseReport {
 protected:
  void fillRows(DataTable& t) override;
};
class TJGCLReport : public TRCJBaseReport {
 protected:
  void fillRows(DataTable& t) override;
};
class TJGJXReport : public TRCJBaseReport {
 protected:
  void fillRows(DataTable& t) override;
};
class TJGCLANDJGJX : public TRCJBaseReport {
 protected:
  void fillRows(DataTable& t) override;
};
class TDFSReport : public TRCJBaseReport {
 protected:
  void fillRows(DataTable& t) override;
  void fillBlank(DataTable& t) override;
};

// Summary and tree tables (layout B).
class TOOUnitBaseReport : public TReportBase {
 public:
  void buildDataSets() override;

 protected:
  virtual bool withSubProjectName() const { return false; }
  virtual void fillRows(DataTable& t) = 0;
  int addRow(DataTable& t, const TDataItem& item, const std::string& subProjectName);
};
// Project summary (GCHZ).
class TGCHZReport : public TOOUnitBaseReport {
 protected:
  bool withSubProjectName() const override { return true; }
  void fillRows(DataTable& t) override;
};
class TQTXMReport : public TOOUnitBaseReport {
 protected:
  void fillRows(DataTable& t) override;
};
class TLXXMReport : public TOOUnitBaseReport {
 protected:
  bool withSubProjectName() const override { return true; }
  void fillRows(DataTable& t) override;
};
class TGCZJFBReport : public TOOUnitBaseReport {
 protected:
  void fillRows(DataTable& t) override;
};
class TGCHZDBDReport : public TOOUnitBaseReport {
 protected:
  bool withSubProjectName() const override { return true; }
  void fillRows(DataTable& t) override;
};
class TGCQDHZDBDReport : public TOOUnitBaseReport {
 protected:
  bool withSubProjectName() const override { return true; }
  void fillRows(DataTable& t) override;
};

// Unit-price tables (layout D).
class TFSDReport : public TReportBase {
 public:
  explicit TFSDReport(TableId table) : table_(table) {}
  void buildDataSets() override;

 private:
  TableId table_;
};
class TFDReport : public TFSDReport {
 public:
  TFDReport() : TFSDReport(TableId::FDJ) {}
};
class TSDReport : public TFSDReport {
 public:
  TSDReport() : TFSDReport(TableId::SDJ) {}
};
class TDDReport : public TFSDReport {
 public:
  TDDReport() : TFSDReport(TableId::DDJ) {}
};
class TSSLReport : public TReportBase {
 public:
  void buildDataSets() override;
};
class TSSLGXReport : public TReportBase {
 public:
  void buildDataSets() override;
};

// Machine shifts and mix ratios (layout F).
class TConstructReport : public TReportBase {
 public:
  void buildDataSets() override;
};
class TPHBReport : public TReportBase {
 public:
  void buildDataSets() override;
};

// Item tables (layout E).
class TFBFXBaseReport : public TReportBase {
 public:
  void buildDataSets() override;

 protected:
  virtual bool wide() const { return false; }
  virtual void fillRows() = 0;
  // Two main rows 清 and 定, each with 11 empty resource lines and one empty fee line.
  void blankUnitPriceRows();
};
class TJZGCReport : public TFBFXBaseReport {
 public:
  TJZGCReport() = default;

 protected:
  explicit TJZGCReport(TableId table) : table_(table) {}
  void fillRows() override;
  TableId table_ = TableId::JZGC;
};
class TJDGCReport : public TJZGCReport {
 public:
  TJDGCReport() : TJZGCReport(TableId::JDGC) {}
};
class TJSGCReport : public TJZGCReport {
 public:
  TJSGCReport() : TJZGCReport(TableId::JSGC) {}
};
class TCSXMReport : public TJZGCReport {
 public:
  TCSXMReport() : TJZGCReport(TableId::CSXM) {}
};
class TGCLQDReport : public TFBFXBaseReport {
 protected:
  void fillRows() override;
};
class TGCLQDEXReport : public TFBFXBaseReport {
 protected:
  void fillRows() override;
};
class TQDDEReport : public TFBFXBaseReport {
 protected:
  bool wide() const override { return true; }
  void fillRows() override;
};
class TGCLQDFZReport : public TFBFXBaseReport {
 protected:
  bool wide() const override { return true; }
  void fillRows() override;
};
class TJOINPSQDItemsReport : public TFBFXBaseReport {
 protected:
  void fillRows() override;
};

// Division totals of all works.
class TGCHZ_SpecialAllReport : public TReportBase {
 public:
  void buildDataSets() override;
};

// The check report: the findings of the last check run with the rules' descriptions.
class TCheckReport : public TReportBase {
 public:
  // results: the check window's store; exeDir and tender pick the rule files.
  void setResults(const TCheckResultStore* results, std::filesystem::path exeDir, bool tender) {
    results_ = results;
    exeDir_ = std::move(exeDir);
    tender_ = tender;
  }
  void buildDataSets() override;

 private:
  const TCheckResultStore* results_ = nullptr;
  std::filesystem::path exeDir_;
  bool tender_ = false;
};
inline constexpr const char* kCheckReportTemplate = "检查报表/符合性检查报表.fr3";

// The class the fall-back table names for a template without a descriptor token: the text after
// the first blank of the name, in the tender or the bid folder. Empty when none matches.
// The explanation forms map to JBXXEX.
std::string fallbackToken(const std::string& templateName, bool tenderFolder);

}  // namespace varnok::reports
