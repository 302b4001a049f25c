#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/vn_database.h"
#include "shell/write_journal.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

struct Entry {
  std::string name;
  std::int64_t offset, size;
};

std::int32_t counterOf(const std::string& file) {
  std::int32_t c;
  std::memcpy(&c, file.data() + 20, 4);
  return c;
}

std::vector<Entry> directory(const std::string& file) {
  std::int32_t n;
  std::memcpy(&n, file.data() + 24, 4);
  std::vector<Entry> out;
  for (int i = 0; i < n; ++i) {
    const char* e = file.data() + 28 + 64 * i;
    Entry x{std::string(e + 1, static_cast<unsigned char>(e[0])), 0, 0};
    std::memcpy(&x.offset, e + 32, 8);
    std::memcpy(&x.size, e + 40, 8);
    out.push_back(x);
  }
  return out;
}

std::string blockBytes(const std::string& file, const std::string& name) {
  for (const auto& e : directory(file))
    if (e.name == name) return file.substr(static_cast<size_t>(e.offset), static_cast<size_t>(e.size));
  return "<none>";
}

// Every table with content; billItems bill items with a fee line and a norm each (about 7 KB apiece).
void fill(TVnDataBase& db, int billItems) {
  for (const auto& t : tableCatalog()) {
    if (t.kind == RecordKind::BillItem) continue;
    auto& l = db.list(t.id);
    l.add();
  }
  db.basicInfo().item(0).setText(jbxx::Name, "工程名称");
  auto& jz = db.billItems(TableId::JZGC);
  for (int i = 0; i < billItems; ++i) {
    auto& b = jz.billItem(jz.add());
    b.setText(fbfx::Name, "清单" + std::to_string(i));
    b.feeLines().add();
    b.normContents().add();
  }
  db.billItems(TableId::CSXM).add();
}

// The records of every table, child lists included, as one text to compare states by.
std::string content(const std::filesystem::path& file) {
  TVnDataBase db(file);
  db.loadAll();
  std::string out;
  for (const auto& t : tableCatalog()) {
    const auto& l = db.list(t.id);
    out += std::string(t.code) + ":" + std::to_string(l.count()) + ";";
    for (int i = 0; i < l.count(); ++i) {
      out.append(reinterpret_cast<const char*>(l.item(i).data()), l.item(i).size());
      if (t.kind != RecordKind::BillItem) continue;
      const auto& b = static_cast<const TFBFXDataItem&>(l.item(i));
      for (const TDataList* c : {static_cast<const TDataList*>(&b.feeLines()), static_cast<const TDataList*>(&b.normContents())})
        for (int k = 0; k < c->count(); ++k) out.append(reinterpret_cast<const char*>(c->item(k).data()), c->item(k).size());
    }
  }
  return out;
}

struct Project {
  TempDir dir;
  std::filesystem::path file = dir / "t.dat";
  explicit Project(int billItems) {
    TVnDataBase db(file);
    fill(db, billItems);
    db.saveAll();
  }
};

TEST(TableUpdate, SavingUnchangedTablesWritesNothing) {
  Project p(20);
  const std::string before = readBytes(p.file);
  const auto stamp = std::filesystem::last_write_time(p.file);
  TVnDataBase db(p.file);
  db.loadAll();
  // Reading a record is no change; rewriting a text with its own value is none either.
  db.basicInfo().item(0).setText(jbxx::Name, db.basicInfo().item(0).getText(jbxx::Name));
  for (const auto& t : tableCatalog()) EXPECT_FALSE(db.changed(t.id)) << t.code;
  EXPECT_EQ(db.saveChanged(), 0);
  EXPECT_EQ(readBytes(p.file), before);
  EXPECT_EQ(std::filesystem::last_write_time(p.file), stamp);
}

// Each case changes what one kind of edit changes; only those tables are written, the others'
// blocks stay byte for byte where they were.
TEST(TableUpdate, OnlyChangedTablesAreWrittenAndTheRestStaysInPlace) {
  struct Case {
    const char* what;
    void (*edit)(TVnDataBase&);
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"one text", [](TVnDataBase& db) { db.basicInfo().item(0).setText(jbxx::Content, "新内容"); }, {"JBXX"}},
      {"a fee line of a bill item",
       [](TVnDataBase& db) { db.billItems(TableId::JZGC).billItem(7).feeLines().item(0).setDouble(deqf::Rate, 0.25); },
       {"JZGC"}},
      {"a record added to two tables",
       [](TVnDataBase& db) {
         db.list(TableId::ZYCL).add();
         db.billItems(TableId::CSXM).add();
       },
       {"CSXM", "ZYCL"}},
      {"a table emptied", [](TVnDataBase& db) { db.list(TableId::SSL).clear(); }, {"SSL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Project p(20);
    const std::string before = readBytes(p.file);
    std::string expected;
    {
      TVnDataBase db(p.file);
      db.loadAll();
      c.edit(db);
      int changed = 0;
      for (const auto& t : tableCatalog()) changed += db.changed(t.id);
      EXPECT_EQ(changed, static_cast<int>(c.written.size()));
      EXPECT_EQ(db.saveChanged(), static_cast<int>(c.written.size()));
      EXPECT_EQ(db.saveChanged(), 0);  // the file now holds what the database holds
      // The same content written whole, the way it always was.
      TVnDataBase whole(p.dir / "whole.dat");
      for (const auto& t : tableCatalog()) {
        whole.list(t.id).assign(db.list(t.id));
        if (t.kind != RecordKind::BillItem) continue;
        for (int i = 0; i < db.list(t.id).count(); ++i) {
          whole.billItems(t.id).billItem(i).feeLines().assign(db.billItems(t.id).billItem(i).feeLines());
          whole.billItems(t.id).billItem(i).normContents().assign(db.billItems(t.id).billItem(i).normContents());
        }
      }
      whole.saveAll();
      expected = content(p.dir / "whole.dat");
    }
    const std::string after = readBytes(p.file);
    EXPECT_EQ(counterOf(after), counterOf(before) + static_cast<int>(c.written.size()));
    const auto oldDir = directory(before), newDir = directory(after);
    ASSERT_EQ(oldDir.size(), newDir.size());
    for (size_t i = 0; i < oldDir.size(); ++i) {
      ASSERT_EQ(oldDir[i].name, newDir[i].name);
      const bool written = std::find(c.written.begin(), c.written.end(), oldDir[i].name) != c.written.end();
      if (written) continue;
      EXPECT_EQ(newDir[i].offset, oldDir[i].offset) << oldDir[i].name;
      EXPECT_EQ(blockBytes(after, oldDir[i].name), blockBytes(before, oldDir[i].name)) << oldDir[i].name;
    }
    EXPECT_TRUE(content(p.file) == expected);

    // The package takes the plain layout: blocks in directory order without gaps, same content.
    TFileIO io(p.file);
    io.compact();
    EXPECT_TRUE(io.isCompact());
    const std::string packed = readBytes(p.file);
    std::int64_t pos = 28 + 64 * static_cast<std::int64_t>(directory(packed).size());
    for (const auto& e : directory(packed)) {
      EXPECT_EQ(e.offset, pos) << e.name;
      pos += e.size;
    }
    EXPECT_EQ(static_cast<std::int64_t>(packed.size()), pos);
    EXPECT_TRUE(content(p.file) == expected);
  }
}

struct Crash : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An update stopped at any point leaves the old tables whole before the directory switch and the
// new ones after it; the next update over the leftovers works.
TEST(TableUpdate, StoppedUpdateLeavesOneWholeState) {
  auto edit = [](TVnDataBase& db) {
    db.basicInfo().item(0).setText(jbxx::Content, "改");
    auto& jz = db.billItems(TableId::JZGC);
    for (int i = 0; i < jz.count(); ++i) jz.billItem(i).setText(fbfx::Name, "改" + std::to_string(i));
    jz.billItem(0).normContents().clear();
  };
  // One starting file for every run: items get fresh UIDs each time they are made.
  std::string start;
  {
    Project p(300);
    start = readBytes(p.file);
  }
  // Count the stopping points of one update (the bill items span several chunks).
  std::vector<std::string> stages;
  std::string oldState, newState;
  {
    TempDir dir;
    writeBytes(dir / "t.dat", start);
    oldState = content(dir / "t.dat");
    TFileIO::faultHookForTesting() = [&](std::string_view s) { stages.emplace_back(s); };
    TVnDataBase db(dir / "t.dat");
    db.loadAll();
    edit(db);
    db.saveChanged();
    TFileIO::faultHookForTesting() = nullptr;
    newState = content(dir / "t.dat");
  }
  ASSERT_GE(std::count(stages.begin(), stages.end(), "block"), 3);
  ASSERT_EQ(stages.back(), "switched");
  ASSERT_FALSE(oldState == newState);

  for (size_t stop = 0; stop < stages.size(); ++stop) {
    SCOPED_TRACE(stop);
    TempDir dir;
    const auto file = dir / "t.dat";
    writeBytes(file, start);
    size_t seen = 0;
    TFileIO::faultHookForTesting() = [&](std::string_view) {
      if (seen++ == stop) throw Crash("stopped");
    };
    {
      TVnDataBase db(file);
      db.loadAll();
      edit(db);
      EXPECT_THROW(db.saveChanged(), Crash);
    }
    TFileIO::faultHookForTesting() = nullptr;
    const bool switched = stages[stop] == "switched";
    EXPECT_TRUE(content(file) == (switched ? newState : oldState)) << stages[stop];

    // Whatever the stop left past the blocks in use, the next update writes over it.
    TVnDataBase again(file);
    again.loadAll();
    if (!switched) edit(again);
    again.basicInfo().item(0).setText(jbxx::Remark, "再改");
    EXPECT_GE(again.saveChanged(), 1);
    TVnDataBase check(file);
    check.loadAll();
    EXPECT_EQ(check.basicInfo().item(0).getText(jbxx::Remark), "再改");
    EXPECT_EQ(check.billItems(TableId::JZGC).billItem(299).getText(fbfx::Name), "改299");
  }
}

// The same state cut short on disk: a file whose new blocks were only partly written before the
// directory switch (a kill or a power cut) reads as the old one at every length.
TEST(TableUpdate, PartlyWrittenNewBlocksAreIgnored) {
  Project p(300);
  const std::string oldState = content(p.file);
  const auto oldSize = std::filesystem::file_size(p.file);
  TFileIO::faultHookForTesting() = [](std::string_view s) {
    if (s == "switch") throw Crash("stopped");
  };
  {
    TVnDataBase db(p.file);
    db.loadAll();
    db.billItems(TableId::JZGC).billItem(0).setText(fbfx::Name, "新");
    EXPECT_THROW(db.saveChanged(), Crash);
  }
  TFileIO::faultHookForTesting() = nullptr;
  const std::string full = readBytes(p.file);
  ASSERT_GT(full.size(), oldSize);
  for (const double part : {0.0, 0.1, 0.5, 0.9, 0.999}) {
    const auto cut = oldSize + static_cast<size_t>(part * static_cast<double>(full.size() - oldSize));
    writeBytes(p.file, std::string_view(full).substr(0, cut));
    EXPECT_TRUE(content(p.file) == oldState) << part;
  }
}

// Blocks left behind are reused or the file is rebuilt: repeated edits of the largest table keep
// the file within twice its content.
TEST(TableUpdate, RepeatedUpdatesKeepTheFileBounded) {
  Project p(100);
  const auto plain = std::filesystem::file_size(p.file);
  for (int round = 0; round < 6; ++round) {
    TVnDataBase db(p.file);
    db.loadAll();
    db.billItems(TableId::JZGC).billItem(round).setText(fbfx::Name, "第" + std::to_string(round) + "次");
    if (round % 2) db.basicInfo().add();
    EXPECT_EQ(db.saveChanged(), round % 2 ? 2 : 1);
    EXPECT_LE(std::filesystem::file_size(p.file), 2 * plain + (1u << 20)) << round;
  }
  TVnDataBase db(p.file);
  db.loadAll();
  EXPECT_EQ(db.billItems(TableId::JZGC).billItem(5).getText(fbfx::Name), "第5次");
  EXPECT_EQ(db.basicInfo().count(), 4);
}

// A file the directory must change for (a table it has no entry for) is rewritten whole and safely.
TEST(TableUpdate, NewTableIsWrittenWhole) {
  TempDir dir;
  {
    TVnDataBase db(dir / "t.dat");
    db.list(TableId::SSL).add();
    db.saveOne(db.list(TableId::SSL));
  }
  TVnDataBase db(dir / "t.dat");
  db.loadAll();
  db.list(TableId::PHB).add();
  EXPECT_EQ(db.saveChanged(), 1);  // the empty tables the file never held stay out of it
  const std::string f = readBytes(dir / "t.dat");
  EXPECT_EQ(directory(f).size(), 2u);
  EXPECT_TRUE(TFileIO(dir / "t.dat").isCompact());
  TVnDataBase back(dir / "t.dat");
  back.loadAll();
  EXPECT_EQ(back.list(TableId::SSL).count(), 1);
  EXPECT_EQ(back.list(TableId::PHB).count(), 1);
}

// Several saves in one command: each in-place write keeps clear of the blocks the file had before
// the command, so undoing it gives the old tables back; committing it keeps the last ones and
// leaves no free space at the end.
TEST(TableUpdate, UpdatesUnderAJournalAreUndoneOrKeptAsAWhole) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "interrupted");
    Project p(60);
    const std::string before = content(p.file);
    std::string last;
    {
      WriteJournal journal(p.dir.path());
      for (int round = 0; round < 4; ++round) {
        TVnDataBase db(p.file);
        db.loadAll();
        auto& jz = db.billItems(TableId::JZGC);
        // Shorter each time, so that every round's blocks could fit where the first ones were.
        jz.remove(jz.count() - 1 - round);
        jz.billItem(round).setText(fbfx::Name, "第" + std::to_string(round) + "次");
        db.basicInfo().item(0).setText(jbxx::Content, std::string(static_cast<size_t>(40 - 10 * round), 'x'));
        EXPECT_EQ(db.saveChanged(), 2);
        last = content(p.file);
      }
      if (commit) journal.commit();
    }
    if (!commit) {
      EXPECT_EQ(recoverInterruptedWrites(p.dir.path()).size(), 1u);
    }
    EXPECT_EQ(content(p.file), commit ? last : before);
    EXPECT_TRUE(recoverInterruptedWrites(p.dir.path()).empty());
    if (commit) {
      // Shortened at the commit: the file ends with its last block.
      const std::string bytes = readBytes(p.file);
      std::int64_t end = 0;
      for (const auto& e : directory(bytes)) end = std::max(end, e.offset + e.size);
      EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), end);
    }
  }
}

}  // namespace
}  // namespace varnok
