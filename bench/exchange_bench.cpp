// Staging and fetching a large interface file, each against plain SQLite doing the same rows in the
// same run: prepared-statement inserts in one transaction, and one plain select per table. Staging
// is timed from opening the staging file to closing it, so it includes reading and parsing the XML.
// Fetching is timed twice: into the library's own row set, and into the host's row set the import
// reads from.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "bench/realistic_project.h"
#include "exchange/library/exterior.h"
#include "exchange/library/lib_row_set.h"
#include "exchange/library/staging_db.h"
#include "exchange/library/text_codec.h"
#include "exchange/library/xml_reader.h"
#include "exchange/row_set.h"

// Heap allocations made through operator new, counted to show what the row sets cost beside the times.
// GCC takes the replaced pair for a mismatch once both are inlined (malloc under new, free under
// delete) and warns; the pair does match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace varnok::exlib;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 20000;  // bills, over the four works, each with its norms and lines

// CPU time of this process: the machine is shared, and wall time would mostly measure the others.
double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Timing {
  double cpu = 0, wall = 0;
};

Timing measure(const std::function<void()>& f) {
  const auto wall = Clock::now();
  const double cpu = cpuNow();
  f();
  return {cpuNow() - cpu, std::chrono::duration<double>(Clock::now() - wall).count()};
}

// A generated priced bill as the bidder's interface file, in GB2312 as the format has it.
std::string makeFile(const varnok::bench::RealisticProject& project) {
  varnok::bench::RealisticProject::InterfaceOptions options;
  options.bid = true;
  options.encoding = "GB2312";
  options.area = "";  // as the staging folder's settings have it
  return utf8ToGbk(project.interfaceXml(options));
}

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
using Rows = std::vector<std::vector<Value>>;

Value columnValue(sqlite3_stmt* s, int c) {
  switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(s, c));
    case SQLITE_FLOAT: return sqlite3_column_double(s, c);
    case SQLITE_NULL: return std::monostate{};
    default:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                         static_cast<size_t>(sqlite3_column_bytes(s, c)));
  }
}

// One plain select per table, every column of every row copied out.
std::vector<Rows> selectAll(sqlite3* db) {
  std::vector<Rows> all;
  for (const auto& t : stagingTables()) {
    Rows rows;
    sqlite3_stmt* s = nullptr;
    const std::string sql = "Select * From [" + std::string(t.name) + "] Order By Handle";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<Value> row;
      row.reserve(static_cast<size_t>(n));
      for (int c = 0; c < n; ++c) row.push_back(columnValue(s, c));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    all.push_back(std::move(rows));
  }
  return all;
}

size_t insertPlain(const std::filesystem::path& file, const std::vector<Rows>& tables) {
  sqlite3* db = nullptr;
  // The same settings as the staging connection, each table made with its index before the rows
  // go in, in table order.
  sqlite3_open_v2(file.c_str(), &db, kStagingWriteFlags, nullptr);
  for (const char* pragma : kStagingWritePragmas) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  for (const auto& t : stagingTables()) {
    sqlite3_exec(db, createTableStatement(t).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, createIndexStatement(t).c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "Begin", nullptr, nullptr, nullptr);
  size_t count = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, insertStatement(stagingTables()[i]).c_str(), -1, &s, nullptr);
    for (const auto& row : tables[i]) {
      for (size_t c = 0; c < row.size(); ++c) {
        const int pos = static_cast<int>(c + 1);
        if (auto* iv = std::get_if<std::int64_t>(&row[c])) sqlite3_bind_int64(s, pos, *iv);
        else if (auto* dv = std::get_if<double>(&row[c])) sqlite3_bind_double(s, pos, *dv);
        else if (auto* sv = std::get_if<std::string>(&row[c]))
          sqlite3_bind_text(s, pos, sv->data(), static_cast<int>(sv->size()), SQLITE_STATIC);
        else sqlite3_bind_null(s, pos);
      }
      sqlite3_step(s);
      sqlite3_reset(s);
      ++count;
    }
    sqlite3_finalize(s);
  }
  sqlite3_exec(db, "Commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return count;
}

std::vector<std::string> fieldsOf(Tbl t) {
  std::vector<std::string> names;
  for (const auto& c : tableDef(t).columns) names.emplace_back(c.name);
  return names;
}

using Fetch = std::int32_t (varnok::exchange::I_Exterior::*)(std::int32_t, varnok::exchange::IRowSet*);

struct BillSection {
  Tbl items, resources, fees;
  Fetch getItems, getResources, getFees;
};

const BillSection kBillSections[] = {
    {Tbl::JZBF, Tbl::JZBF_DEHL, Tbl::JZBF_DEQF, &varnok::exchange::I_Exterior::GetJZBF,
     &varnok::exchange::I_Exterior::GetJZBF_DEHL, &varnok::exchange::I_Exterior::GetJZBF_DEQF},
    {Tbl::JDBF, Tbl::JDBF_DEHL, Tbl::JDBF_DEQF, &varnok::exchange::I_Exterior::GetJDBF,
     &varnok::exchange::I_Exterior::GetJDBF_DEHL, &varnok::exchange::I_Exterior::GetJDBF_DEQF},
    {Tbl::JSBF, Tbl::JSBF_DEHL, Tbl::JSBF_DEQF, &varnok::exchange::I_Exterior::GetJSBF,
     &varnok::exchange::I_Exterior::GetJSBF_DEHL, &varnok::exchange::I_Exterior::GetJSBF_DEQF},
    {Tbl::CSXM, Tbl::CSXM_DEHL, Tbl::CSXM_DEQF, &varnok::exchange::I_Exterior::GetCSXM,
     &varnok::exchange::I_Exterior::GetCSXM_DEHL, &varnok::exchange::I_Exterior::GetCSXM_DEQF}};

// What the host does: every item table with handle 0, then the lines of every item by its handle,
// each into a row set of type Rows; handleAt(rows, row) reads an item's Handle.
template <class Rows, class HandleAt>
size_t fetchLikeTheHost(varnok::exchange::I_Exterior* ex, HandleAt handleAt) {
  size_t count = 0;
  Rows jbxx(fieldsOf(Tbl::JBXX));
  ex->GetJBXX(0, &jbxx);
  count += static_cast<size_t>(jbxx.RowCount());
  for (const auto& s : kBillSections) {
    Rows items(fieldsOf(s.items));
    (ex->*s.getItems)(0, &items);
    count += static_cast<size_t>(items.RowCount());
    for (int r = 0; r < items.RowCount(); ++r) {
      const std::int32_t h = handleAt(items, r);
      Rows resources(fieldsOf(s.resources)), fees(fieldsOf(s.fees));
      (ex->*s.getResources)(h, &resources);
      (ex->*s.getFees)(h, &fees);
      count += static_cast<size_t>(resources.RowCount() + fees.RowCount());
    }
  }
  return count;
}

size_t fetchIntoLibraryRows(varnok::exchange::I_Exterior* ex) {
  return fetchLikeTheHost<RowSet>(ex, [](const RowSet& rows, int r) { return rows.cell(r, rows.field("Handle")).integer; });
}

// The import reads each staged row through the host row set's readers by column name.
size_t fetchIntoHostRows(varnok::exchange::I_Exterior* ex) {
  using varnok::exchange::MemRowSet;
  return fetchLikeTheHost<MemRowSet>(ex, [](const MemRowSet& rows, int r) { return rows.integer(r, "Handle"); });
}

struct Round {
  Timing stage, load, convert, select, insert, fetch, hostFetch;
  long stageFaults = 0, insertFaults = 0, selectFaults = 0, fetchFaults = 0, hostFetchFaults = 0;
  long fetchAllocations = 0, hostFetchAllocations = 0;
  size_t staged = 0, inserted = 0, fetched = 0, hostFetched = 0;
};

// Page faults of this process. On a virtual machine a first touch of fresh memory costs far more
// than the work done in it, so they are shown beside the times.
long faultsNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

Round runRound(const std::filesystem::path& dir, const std::filesystem::path& xml) {
  Round r;
  const auto staged = dir / "IOTemp.mdb";
  const auto plain = dir / "plain.db";
  std::filesystem::remove(staged);
  std::filesystem::remove(plain);

  long faults = faultsNow();
  r.stage = measure([&] {
    TDataBaseFile db(staged, dir);
    db.createSchema();
    TXMLUnionData reader(db, nullptr, ReaderOptions{false, false, dir});
    r.load = measure([&] { reader.loadFile(xml); });
    r.convert = measure([&] { reader.convert(); });
  });
  r.stageFaults = faultsNow() - faults;

  std::vector<Rows> tables;
  sqlite3* db = nullptr;
  sqlite3_open_v2(staged.c_str(), &db, kStagingReadFlags, nullptr);
  for (const char* pragma : kStagingReadPragmas) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  faults = faultsNow();
  r.select = measure([&] { tables = selectAll(db); });
  r.selectFaults = faultsNow() - faults;
  sqlite3_close(db);
  for (const auto& t : tables) r.staged += t.size();

  faults = faultsNow();
  r.insert = measure([&] { r.inserted = insertPlain(plain, tables); });
  r.insertFaults = faultsNow() - faults;
  tables.clear();

  auto* ex = new TXMLExterior(staged, dir);  // deletes the staged file when released
  ex->AddRef();
  faults = faultsNow();
  long allocations = gAllocations.load();
  r.fetch = measure([&] { r.fetched = fetchIntoLibraryRows(ex); });
  r.fetchFaults = faultsNow() - faults;
  r.fetchAllocations = gAllocations.load() - allocations;
  faults = faultsNow();
  allocations = gAllocations.load();
  r.hostFetch = measure([&] { r.hostFetched = fetchIntoHostRows(ex); });
  r.hostFetchFaults = faultsNow() - faults;
  r.hostFetchAllocations = gAllocations.load() - allocations;
  ex->Release();
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Each round stages, selects, inserts plainly and fetches once, in that order. The first round
// finds the heap cold and only staging pays for it (the baseline runs in memory staging has just
// freed), so the targets are judged on the median of the rounds, where every side runs warm.
int main() {
  constexpr int kRounds = 5;
  const auto dir = std::filesystem::temp_directory_path() / ("varnok-exchange-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto xml = dir / "big.xml";
  int itemRows = 0;
  long lines = 0;
  {
    const varnok::bench::RealisticProject project({.bills = kItems}, 3);
    itemRows = project.itemRows();
    lines = project.lineCount();
    std::ofstream out(xml, std::ios::binary);
    out << makeFile(project);
  }
  std::printf("interface file: %.1f MB, %d items (%d item rows with sections and norms), %ld lines\n",
              static_cast<double>(std::filesystem::file_size(xml)) / 1e6, kItems, itemRows, lines);
  std::printf("CPU seconds (wall in brackets), page faults after the slash\n");

  std::vector<double> stagingRatios, fetchingRatios, hostFetchingRatios;
  for (int i = 0; i < kRounds; ++i) {
    const Round r = runRound(dir, xml);
    if (r.staged != r.inserted || r.staged != r.fetched || r.staged != r.hostFetched)
      std::printf("row counts differ: staged %zu, inserted plainly %zu, fetched %zu, fetched by the host %zu\n",
                  r.staged, r.inserted, r.fetched, r.hostFetched);
    stagingRatios.push_back(r.stage.cpu / r.insert.cpu);
    fetchingRatios.push_back(r.fetch.cpu / r.select.cpu);
    hostFetchingRatios.push_back(r.hostFetch.cpu / r.select.cpu);
    std::printf("round %d, %zu rows\n", i + 1, r.staged);
    std::printf("  staging  %.3f (%.3f) /%ld, reading %.3f, converting and inserting %.3f   plain inserts %.3f (%.3f) /%ld   ratio %.2f\n",
                r.stage.cpu, r.stage.wall, r.stageFaults, r.load.cpu, r.convert.cpu, r.insert.cpu, r.insert.wall,
                r.insertFaults, stagingRatios.back());
    std::printf("  fetching %.3f (%.3f) /%ld, %ld allocations   plain select %.3f (%.3f) /%ld   ratio %.2f\n",
                r.fetch.cpu, r.fetch.wall, r.fetchFaults, r.fetchAllocations, r.select.cpu, r.select.wall,
                r.selectFaults, fetchingRatios.back());
    std::printf("  host row set fetching %.3f (%.3f) /%ld, %ld allocations   ratio to plain select %.2f\n",
                r.hostFetch.cpu, r.hostFetch.wall, r.hostFetchFaults, r.hostFetchAllocations,
                hostFetchingRatios.back());
  }
  std::printf("median of %d rounds: staging ratio %.2f (target <= 1.5), fetching ratio %.2f (target <= 1.5), "
              "host row set fetching ratio %.2f\n",
              kRounds, median(stagingRatios), median(fetchingRatios), median(hostFetchingRatios));
  std::filesystem::remove_all(dir);
  return 0;
}
