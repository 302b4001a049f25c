#include "reports/report_data.h"

#include <qpdf/JSON.hh>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "shell/numbers.h"

namespace varnok::reports {

namespace {
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Cuts a UTF-8 text to at most n characters.
std::string cutChars(const std::string& s, int n) {
  int count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}
}  // namespace

int DataTable::addField(const std::string& name, FieldKind kind, int size) {
  if (const int i = fieldIndex(name); i >= 0) return i;
  fields_.push_back({name, kind, size});
  for (auto& r : rows_) r.emplace_back();
  return static_cast<int>(fields_.size()) - 1;
}

int DataTable::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (iequals(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

int DataTable::appendRow() {
  rows_.emplace_back(fields_.size());
  return rowCount() - 1;
}

void DataTable::set(int row, std::string_view field, const Value& v) {
  const int f = fieldIndex(field);
  if (f < 0) throw ExpressionError(fmt::format("数据集 {} 没有字段 {}", name_, field));
  Value& cell = rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(f));
  const DataField& def = fields_[static_cast<size_t>(f)];
  if (isNull(v)) {
    cell = v;
    return;
  }
  switch (def.kind) {
    case FieldKind::Text:
    case FieldKind::WideText:
      cell = cutChars(toText(v), def.size);
      break;
    case FieldKind::Float:
      cell = toNumber(v);
      break;
    case FieldKind::Integer:
      cell = std::trunc(toNumber(v));
      break;
    case FieldKind::Boolean:
      cell = toBool(v);
      break;
  }
}

const Value& DataTable::get(int row, int field) const {
  return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(field));
}

DataTable& ReportData::add(const std::string& name) {
  if (DataTable* t = find(name)) return *t;
  tables_.push_back(std::make_unique<DataTable>(name));
  return *tables_.back();
}

DataTable* ReportData::find(std::string_view name) {
  for (auto& t : tables_)
    if (iequals(t->name(), name)) return t.get();
  return nullptr;
}

const DataTable* ReportData::find(std::string_view name) const { return const_cast<ReportData*>(this)->find(name); }

ReportData readDataJson(std::string_view json) {
  JSON root;
  try {
    root = JSON::parse(std::string(json));
  } catch (const std::exception& e) {
    throw VarnokError(fmt::format("数据文件不是有效的 JSON：{}", e.what()));
  }
  if (!root.isDictionary()) throw VarnokError("数据文件的顶层必须是对象：数据集名称 → 行数组");
  ReportData data;
  std::string error;
  root.forEachDictItem([&](const std::string& name, JSON rows) {
    if (!error.empty()) return;
    if (!rows.isArray()) {
      error = fmt::format("数据集 {} 必须是行对象的数组", name);
      return;
    }
    DataTable& table = data.add(name);
    rows.forEachArrayItem([&](JSON row) {
      if (!error.empty()) return;
      if (!row.isDictionary()) {
        error = fmt::format("数据集 {} 的行必须是对象", name);
        return;
      }
      const int r = table.appendRow();
      row.forEachDictItem([&](const std::string& field, JSON cell) {
        if (!error.empty()) return;
        std::string s;
        bool b = false;
        Value v;
        FieldKind kind = FieldKind::Text;
        if (cell.getString(s)) {
          v = s;
        } else if (cell.getNumber(s)) {
          auto d = tryParseDecimal(s);
          if (!d) {
            error = fmt::format("数据集 {} 字段 {} 的数值 {} 无效", name, field, s);
            return;
          }
          v = *d;
          kind = FieldKind::Float;
        } else if (cell.getBool(b)) {
          v = b;
          kind = FieldKind::Boolean;
        } else if (!cell.isNull()) {
          error = fmt::format("数据集 {} 字段 {} 的值必须是文字、数值、真假或 null", name, field);
          return;
        }
        // JSON texts are taken whole: the template, not the file, decides what fits
        if (table.fieldIndex(field) < 0) table.addField(field, kind, 1 << 20);
        try {
          table.set(r, field, v);
        } catch (const ExpressionError& e) {
          error = fmt::format("数据集 {} 第 {} 行：{}", name, r + 1, e.what());
        }
      });
    });
  });
  if (!error.empty()) throw VarnokError(error);
  return data;
}

}  // namespace varnok::reports
