/*
 * Serves the staged interface rows to the host through a reference-counted exterior. The exterior
 * owns one SQLite connection to the staging store, which it either opens from the staging file or
 * adopts already filled. Each table request steps a statement that is prepared once per table and
 * filter kind. It copies rows into the host's row set through a field-to-column map, which is
 * cached on the statement and rebuilt when the field list changes. Filtered requests return one
 * parent's rows and reuse the open cursor when parents are asked for in ascending order. Releasing
 * the last reference finalizes the statements, closes the connection and deletes the staging file.
 */
#include "exchange/library/exterior.h"

#include <strings.h>

#include "exchange/library/lib_env.h"
#include "exchange/library/lib_row_set.h"
#include "exchange/library/staging_db.h"

namespace varnok::exlib {

TXMLExterior::TXMLExterior(std::filesystem::path path, std::filesystem::path logFolder)
    : path_(std::move(path)), logFolder_(std::move(logFolder)) {
  // A failed open can still leave a handle holding the error text. It is closed and nulled, so
  // every later prepare fails and each fetch returns without adding rows.
  if (sqlite3_open_v2(path_.c_str(), &db_, kStagingReadFlags, nullptr) != SQLITE_OK) {
    logLine(logFolder_, std::string("ExcuteSQL: ") + (db_ ? sqlite3_errmsg(db_) : "cannot open the staging file"));
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  for (const char* pragma : kStagingReadPragmas) sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
}

// Takes over an open connection, such as the one the Exterior entry point releases from its filled
// store. A null handle is only logged.
TXMLExterior::TXMLExterior(sqlite3* staged, std::filesystem::path path, std::filesystem::path logFolder)
    : path_(std::move(path)), logFolder_(std::move(logFolder)), db_(staged) {
  if (!db_) logLine(logFolder_, "ExcuteSQL: cannot open the staging file");
}

TXMLExterior::~TXMLExterior() {
  // Statements are finalized before the close, since SQLite will not close a connection that still
  // has unfinalized statements.
  for (auto& q : filtered_) sqlite3_finalize(q.stmt);
  for (auto& q : all_) sqlite3_finalize(q.stmt);
  sqlite3_close(db_);
  std::error_code ec;
  // The file at path_ is removed even when nothing was opened from it, so the staging file never
  // outlives the exterior.
  std::filesystem::remove(path_, ec);
}

std::int32_t TXMLExterior::QueryInterface(const exchange::ExGuid& iid, void** object) {
  if (!object) return exchange::kNoInterface;
  if (exchange::sameExGuid(iid, exchange::kIID_I_Exterior) || exchange::sameExGuid(iid, exchange::kIID_IUnknown)) {
    *object = static_cast<exchange::I_Exterior*>(this);
    // The caller receives its own reference and must Release it.
    AddRef();
    return exchange::kOk;
  }
  *object = nullptr;
  return exchange::kNoInterface;
}

std::uint32_t TXMLExterior::AddRef() { return ++refs_; }

std::uint32_t TXMLExterior::Release() {
  const auto left = --refs_;
  // The last Release destroys the object, so nothing may touch it after a zero return.
  if (left == 0) delete this;
  return left;
}

bool TXMLExterior::prepare(Query& q, Tbl table, bool filtered) {
  // The statement is kept for the object's whole life, which is why it is prepared with the
  // persistent flag.
  if (q.stmt) return true;
  if (!db_) return false;
  const std::string name(tableDef(table).name);
  // The handle is bound, never pasted into the statement text.
  std::string sql = "Select * From [" + name + "]";
  // A parent's rows are those with PHandle = handle in Handle order: one stretch of this order.
  sql += filtered ? " Where PHandle >=? Order By PHandle, Handle" : " Order By Handle ";
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &q.stmt, nullptr) != SQLITE_OK) {
    logLine(logFolder_, std::string("ExcuteSQL: ") + sqlite3_errmsg(db_));
    sqlite3_finalize(q.stmt);
    q.stmt = nullptr;
    return false;
  }
  return true;
}

std::int32_t TXMLExterior::fetch(Tbl table, bool filtered, std::int32_t handle, exchange::IRowSet* rows) {
  if (!rows || !rows->IsOpen()) return exchange::kRowsNotOpen;
  Query& q = (filtered ? filtered_ : all_)[static_cast<size_t>(table)];
  // A failed prepare returns 0 with no rows added, the same result as an empty table.
  if (!prepare(q, table, filtered)) return 0;

  // Map the caller's fields to result columns once per field list.
  const std::int32_t fieldCount = rows->FieldCount();
  // The cached map is reused only when the names match in order. The same fields in another order
  // rebuild it.
  bool same = q.fields.size() == static_cast<size_t>(fieldCount);
  for (std::int32_t f = 0; same && f < fieldCount; ++f) same = q.fields[static_cast<size_t>(f)] == rows->FieldName(f);
  if (!same) {
    const auto& columns = tableDef(table).columns;
    std::vector<int> columnOf(static_cast<size_t>(fieldCount), -1);
    for (std::int32_t f = 0; f < fieldCount; ++f) {
      const char* name = rows->FieldName(f);
      // RECID stays mapped to -1, and appendRow leaves that field unset.
      if (::strcasecmp(name, "RECID") == 0) continue;
      for (size_t c = 0; c < columns.size(); ++c)
        if (::strcasecmp(std::string(columns[c].name).c_str(), name) == 0) columnOf[static_cast<size_t>(f)] = static_cast<int>(c);
      // One unknown name rejects the whole request before the cached map is touched.
      if (columnOf[static_cast<size_t>(f)] < 0) return exchange::kUnknownField;
    }
    q.fields.clear();
    for (std::int32_t f = 0; f < fieldCount; ++f) q.fields.emplace_back(rows->FieldName(f));
    q.columnOf = std::move(columnOf);
  }

  sqlite3_stmt* s = q.stmt;
  if (!filtered) {
    while (sqlite3_step(s) == SQLITE_ROW) appendRow(q, table, rows);
    // The reset makes the next unfiltered request read the table from its start.
    sqlite3_reset(s);
    return 0;
  }
  // The host asks for its items' lines parent after parent in ascending handles, so a filtered
  // query stays where it stopped and the next parent's rows follow on, without a new search. Rows
  // there below the handle belong to parents not asked for; then, as for a smaller handle than
  // the last, the query starts afresh at the handle.
  auto advance = [&] {
    const int rc = sqlite3_step(s);
    q.exhausted = rc != SQLITE_ROW;
    q.positioned = rc == SQLITE_ROW || rc == SQLITE_DONE;  // after an error the next call starts afresh
  };
  // Example with rows for parents 3, 3, 5 and 7. After handle 3 the cursor sits on a 5 row. A
  // request for 5 follows on and appends both 5 rows. A request for 4 is below the last handle, so
  // it restarts, binds 4, lands on 5 and appends nothing. A request for 9 while the cursor sits on
  // 7 also restarts.
  const bool follows = q.positioned && handle > q.lastHandle && (q.exhausted || sqlite3_column_int(s, 1) >= handle);
  if (!follows) {
    sqlite3_reset(s);
    sqlite3_bind_int(s, 1, handle);
    advance();
  }
  q.lastHandle = handle;
  // Column 1 is read as PHandle, so every table served filtered must have PHandle as its second
  // column.
  while (!q.exhausted && sqlite3_column_int(s, 1) == handle) {
    appendRow(q, table, rows);
    advance();
  }
  return 0;
}

void TXMLExterior::appendRow(const Query& q, Tbl table, exchange::IRowSet* rows) {
  const auto& columns = tableDef(table).columns;
  sqlite3_stmt* s = q.stmt;
  const auto fieldCount = static_cast<std::int32_t>(q.columnOf.size());
  rows->Append();
  for (std::int32_t f = 0; f < fieldCount; ++f) {
    const int c = q.columnOf[static_cast<size_t>(f)];
    if (c < 0) continue;
    // The value itself rather than the column accessors, each of which looks the column up again.
    sqlite3_value* v = sqlite3_column_value(s, c);
    // NULL is passed on as NULL, whatever the column's declared type.
    if (sqlite3_value_type(v) == SQLITE_NULL) {
      rows->SetNull(f);
      continue;
    }
    switch (columns[static_cast<size_t>(c)].type) {
      case ColType::Int: rows->SetInteger(f, sqlite3_value_int(v)); break;
      case ColType::Double: rows->SetNumber(f, sqlite3_value_double(v)); break;
      case ColType::Bit: rows->SetBoolean(f, sqlite3_value_int(v) != 0); break;
      case ColType::Guid: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        exchange::ExGuid g;
        // Text that does not parse as a GUID reaches the host as NULL instead of failing the row.
        if (text && parseGuidText(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(v))), g))
          rows->SetGuid(f, g);
        else
          rows->SetNull(f);
        break;
      }
      case ColType::Varchar:
      case ColType::Text: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // The length is taken from sqlite3_value_bytes after the text is fetched, so any embedded
        // NUL bytes are kept.
        rows->SetText(f, text, sqlite3_value_bytes(v));
        break;
      }
    }
  }
  rows->Post();
}

std::int32_t TXMLExterior::GetProject(exchange::IRowSet* rows) { return fetch(Tbl::Project, false, 0, rows); }
// The handle argument is ignored, because the basic-info table is read whole, like the project
// table.
std::int32_t TXMLExterior::GetJBXX(std::int32_t, exchange::IRowSet* rows) { return fetch(Tbl::JBXX, false, 0, rows); }

// Each getter below is a filtered fetch of its table by parent handle.
#define VARNOK_FETCH(name, table) \
  std::int32_t TXMLExterior::name(std::int32_t handle, exchange::IRowSet* rows) { \
    return fetch(Tbl::table, true, handle, rows);                                  \
  }
VARNOK_FETCH(GetJZBF, JZBF)
VARNOK_FETCH(GetJZBF_DEHL, JZBF_DEHL)
VARNOK_FETCH(GetJZBF_DEQF, JZBF_DEQF)
VARNOK_FETCH(GetJDBF, JDBF)
VARNOK_FETCH(GetJDBF_DEHL, JDBF_DEHL)
VARNOK_FETCH(GetJDBF_DEQF, JDBF_DEQF)
VARNOK_FETCH(GetJSBF, JSBF)
VARNOK_FETCH(GetJSBF_DEHL, JSBF_DEHL)
VARNOK_FETCH(GetJSBF_DEQF, JSBF_DEQF)
VARNOK_FETCH(GetCSXM, CSXM)
VARNOK_FETCH(GetCSXM_DEHL, CSXM_DEHL)
VARNOK_FETCH(GetCSXM_DEQF, CSXM_DEQF)
VARNOK_FETCH(GetQTXM, QTXM)
VARNOK_FETCH(GetLXXM, LXXM)
VARNOK_FETCH(GetGCHZ, GCHZ)
VARNOK_FETCH(GetZYCL, ZYCL)
VARNOK_FETCH(GetCJHZ, CJHZ)
VARNOK_FETCH(GetJGCL, JGCL)
VARNOK_FETCH(GetJGJX, JGJX)
VARNOK_FETCH(GetPHB, PHB)
VARNOK_FETCH(GetPHB_CL, PHB_CL)
VARNOK_FETCH(GetJXTB, JXTB)
VARNOK_FETCH(GetJXTB_CL, JXTB_CL)
VARNOK_FETCH(GetFDJ, FDJ)
VARNOK_FETCH(GetSDJ, SDJ)
VARNOK_FETCH(GetDDJ, DDJ)
VARNOK_FETCH(GetSSL, SSL)
VARNOK_FETCH(GetSSLGX, SSLGX)
VARNOK_FETCH(GetFLSZ, FLSZ)
#undef VARNOK_FETCH

}  // namespace varnok::exlib
