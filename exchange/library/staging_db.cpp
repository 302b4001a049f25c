#include "exchange/library/staging_db.h"

#include <utility>

#include <algorithm>

#include "exchange/library/lib_env.h"

namespace varnok::exlib {

namespace {
std::string typeText(const Column& c) {
  switch (c.type) {
    case ColType::Int: return "Int";
    case ColType::Guid: return "GUID";
    case ColType::Varchar: return "Varchar(" + std::to_string(c.size) + ")";
    case ColType::Text: return "Text";
    case ColType::Double: return "Double";
    case ColType::Bit: return "Bit";
  }
  return "Text";
}
}  // namespace

std::string createTableStatement(const TableDef& table) {
  // Table names are bracket-quoted identifiers; column names go in bare.
  std::string sql = "Create Table [" + std::string(table.name) + "] (";
  bool first = true;
  for (const auto& c : table.columns) {
    if (!first) sql += ", ";
    first = false;
    sql += c.name;
    // "Integer Primary Key" makes Handle the row key itself, so Handle order costs no extra index.
    sql += ' ';
    sql += c.name == "Handle" ? std::string("Integer Primary Key") : typeText(c);
  }
  return sql + ")";
}

std::string createIndexStatement(const TableDef& table) {
  const std::string name(table.name);
  return "Create Index [" + name + "_PHandle] On [" + name + "](PHandle)";
}

std::string insertStatement(const TableDef& table) {
  std::string cols, marks;
  for (const auto& c : table.columns) {
    if (!cols.empty()) {
      cols += ',';
      marks += ',';
    }
    cols += c.name;
    marks += '?';
  }
  // One '?' per column in definition order, so insert binds position i+1 to column i.
  return "Insert Into [" + std::string(table.name) + "] (" + cols + ") Values (" + marks + ")";
}

TDataBaseFile::TDataBaseFile(const std::filesystem::path& path, std::filesystem::path logFolder)
    : logFolder_(std::move(logFolder)) {
  open(path.c_str());
}

TDataBaseFile::TDataBaseFile(std::filesystem::path logFolder) : logFolder_(std::move(logFolder)) { open(":memory:"); }

void TDataBaseFile::open(const char* name) {
  const int rc = sqlite3_open_v2(name, &db_, kStagingWriteFlags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still leave a handle holding the error text, read here and then closed;
    // db_ stays null, so later calls log and return false.
    log(std::string("CreateDB") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  for (const char* pragma : kStagingWritePragmas) execute(pragma);
}

sqlite3* TDataBaseFile::release() {
  // commit builds the indexes itself; outside a transaction they are built here. Neither builds
  // anything if createSchema never ran.
  if (inTransaction_) commit();
  else createIndexes();
  // Statements are finalized before the connection is handed out, since sqlite3_close refuses a
  // connection with live statements.
  for (auto*& s : inserts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  return std::exchange(db_, nullptr);
}

TDataBaseFile::~TDataBaseFile() { sqlite3_close(release()); }

void TDataBaseFile::log(std::string_view message) const { logLine(logFolder_, message); }

bool TDataBaseFile::execute(std::string_view statement) {
  if (!db_) {
    log("ExcuteSQL: no staging database");
    return false;
  }
  char* error = nullptr;
  const std::string sql(statement);
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    log(std::string("ExcuteSQL: ") + (error ? error : sqlite3_errmsg(db_)));
    sqlite3_free(error);
    return false;
  }
  return true;
}

void TDataBaseFile::createSchema() {
  for (const auto& t : stagingTables()) execute(createTableStatement(t));
  indexesPending_ = true;
}

void TDataBaseFile::createIndexes() {
  if (!indexesPending_) return;
  indexesPending_ = false;
  for (const auto& t : stagingTables()) execute(createIndexStatement(t));
}

void TDataBaseFile::begin() {
  if (!inTransaction_ && execute("Begin")) inTransaction_ = true;
}

void TDataBaseFile::commit() {
  if (!inTransaction_) return;
  createIndexes();
  // Cleared before Commit runs, so a failed Commit is logged and not retried by release.
  inTransaction_ = false;
  execute("Commit");
}

bool TDataBaseFile::insert(Tbl table, const SqlValue* values, size_t count) {
  if (!db_) {
    log("ExcuteSQL: no staging database");
    return false;
  }
  const auto index = static_cast<size_t>(table);
  const TableDef& def = stagingTables()[index];
  sqlite3_stmt*& stmt = inserts_[index];
  // Prepared once per table with SQLITE_PREPARE_PERSISTENT, which marks it for long reuse;
  // finalized only in release.
  if (!stmt) {
    const auto sql = insertStatement(def);
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK) {
      log(std::string("ExcuteSQL: ") + sqlite3_errmsg(db_));
      sqlite3_finalize(stmt);
      stmt = nullptr;
      return false;
    }
  }
  // Missing trailing values bind NULL and extras are ignored: 5 columns given 3 values get NULL in
  // columns 4 and 5.
  const size_t n = std::min(count, def.columns.size());
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const int pos = static_cast<int>(i + 1);
    const SqlValue v = i < n ? values[i] : SqlValue::null();
    switch (v.kind) {
      case SqlValue::Null: sqlite3_bind_null(stmt, pos); break;
      case SqlValue::Int: sqlite3_bind_int64(stmt, pos, v.i); break;
      case SqlValue::Double: sqlite3_bind_double(stmt, pos, v.d); break;
      case SqlValue::Text:
        // SQLITE_STATIC makes SQLite use the text without copying it, hence the SqlValue lifetime
        // rule; a null text binds as an empty string, not NULL.
        sqlite3_bind_text(stmt, pos, v.text ? v.text : "", static_cast<int>(v.length), SQLITE_STATIC);
        break;
    }
  }
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) {
    log(std::string("ExcuteSQL: ") + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

}  // namespace varnok::exlib
