#pragma once
// In-memory tables that report templates read through their data-set names.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports/value.h"

namespace varnok::reports {

enum class FieldKind { Text, WideText, Float, Integer, Boolean };

struct DataField {
  std::string name;
  FieldKind kind = FieldKind::Text;
  int size = 255;  // characters, for texts
};

class DataTable {
 public:
  explicit DataTable(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // Adds a field (an existing name is kept as it is) and returns its index.
  int addField(const std::string& name, FieldKind kind, int size = 255);
  // Index of a field, names compared without regard to case; -1 when missing.
  int fieldIndex(std::string_view name) const;
  const std::vector<DataField>& fields() const { return fields_; }

  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Appends a row of Null values and returns its index.
  int appendRow();
  // Stores a value converted to the field's kind (texts cut to the field size).
  // Raises ExpressionError for an unknown field or a value the kind cannot take.
  void set(int row, std::string_view field, const Value& v);
  const Value& get(int row, int field) const;

 private:
  std::string name_;
  std::vector<DataField> fields_;
  std::vector<std::vector<Value>> rows_;
};

class ReportData {
 public:
  DataTable& add(const std::string& name);
  DataTable* find(std::string_view name);
  const DataTable* find(std::string_view name) const;
  const std::vector<std::unique_ptr<DataTable>>& tables() const { return tables_; }

 private:
  std::vector<std::unique_ptr<DataTable>> tables_;
};

// Tables as JSON in the same form, fields in their order: numbers as numbers, booleans as true and
// false, empty fields as null.
std::string writeDataJson(const ReportData& data);

// Tables from JSON: {"Dataset": [{"field": value, …}, …], "frxDatasetDehl": […]}. Strings make
// text fields, numbers float fields, booleans boolean fields; the first row that has a field
// decides its kind. Raises VarnokError with what is wrong.
ReportData readDataJson(std::string_view json);

}  // namespace varnok::reports
