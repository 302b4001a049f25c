/*
 * Checks how openSubProjects turns the working folder's sub-project list in ATemp.xml into
 * sub-project objects, each bound to one table file, and how saveSubProjectList writes that list
 * back. FakeWindow stands in for the host and supplies the working folder and the default name the
 * code asks for. writeTableFile seeds each table file with one recognisable basic-info record, so
 * a test can tell which file a sub-project loaded. The cases cover listed entries, a project with
 * only ATemp.dat, an empty folder, loading from in-memory table images, and file names that reach
 * outside the working folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/sub_project.h"
#include "shell/errors.h"
#include "shell/guid.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

// Host stub with a fixed folder and a fixed default name, so tests can assert the name given to
// list entries that carry none.
class FakeWindow : public SubProjectHost {
 public:
  explicit FakeWindow(fs::path dir) : dir_(std::move(dir)) {}
  fs::path workDir() const override { return dir_; }
  std::string defaultSubProjectName() const override { return "单项工程"; }

 private:
  fs::path dir_;
};

// A table file whose JBXX holds one record with the given name.
void writeTableFile(const fs::path& file, const std::string& name) {
  TVnDataBase db(file);
  db.basicInfo().item(db.basicInfo().add()).setText(jbxx::Name, name);
  // saveAll writes the record out, so a later open of this file sees it.
  db.saveAll();
}

TEST(SubProjects, ListedSubProjectsOpenWithTheirTables) {
  TempDir dir;
  FakeWindow window(dir.path());
  writeTableFile(dir / "a.dat", "甲");
  const std::string g2 = guidToString(newGuid());
  writeTableFile(dir / (g2 + ".dat"), "乙");
  // Entry fields in order are GUID, bill GUID, name and table file. The first entry gives all
  // four; the second gives only a GUID, so its name and file must be derived.
  writeSubProjectList(dir / "ATemp.xml", {{"{G1}", "{Q1}", "一标段", "a.dat"}, {g2, "", "", ""}});

  // A list is present here, so the project name is given to no sub-project, and the nameless entry
  // takes the host default instead; compare the legacy case below.
  const auto sprjs = openSubProjects(window, "工程");
  ASSERT_EQ(sprjs.size(), 2u);
  EXPECT_EQ(sprjs[0]->index(), 0);
  EXPECT_EQ(sprjs[0]->name(), "一标段");
  EXPECT_EQ(sprjs[0]->billGuid(), "{Q1}");
  EXPECT_EQ(sprjs[0]->fileName(), dir / "a.dat");
  EXPECT_EQ(sprjs[0]->database().basicInfo().item(0).getText(jbxx::Name), "甲");
  // No file name: the GUID-named file, never the working folder itself; no name: the default.
  EXPECT_EQ(sprjs[1]->index(), 1);
  EXPECT_EQ(sprjs[1]->name(), "单项工程");
  EXPECT_EQ(sprjs[1]->fileName(), dir / (g2 + ".dat"));
  EXPECT_EQ(sprjs[1]->database().basicInfo().item(0).getText(jbxx::Name), "乙");

  // Saving writes the derived values back: the second entry now holds the default name and its
  // GUID-based file name, while its bill GUID stays empty.
  saveSubProjectList(dir.path(), sprjs);
  const auto entries = readSubProjectList(dir / "ATemp.xml");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1], (SubProjectEntry{g2, "", "单项工程", g2 + ".dat"}));
}

TEST(SubProjects, LegacyProjectBecomesOneSubProjectWithItsDataCopied) {
  TempDir dir;
  FakeWindow window(dir.path());
  writeTableFile(dir / "ATemp.dat", "旧工程数据");
  // The folder holds ATemp.dat and an ATemp.xml from ensureProjectXml but no written sub-project
  // list, which openSubProjects treats as a project from before sub-projects.
  ensureProjectXml(dir / "ATemp.xml");

  const auto sprjs = openSubProjects(window, "老工程");
  ASSERT_EQ(sprjs.size(), 1u);
  auto& s = *sprjs[0];
  EXPECT_TRUE(s.bound());
  // The one sub-project takes the project name and a fresh GUID, and its table file is a copy
  // named after that GUID.
  EXPECT_EQ(s.name(), "老工程");
  EXPECT_EQ(s.billGuid(), "");
  ASSERT_TRUE(parseGuid(s.guid()));
  EXPECT_EQ(s.fileName(), dir / (s.guid() + ".dat"));
  ASSERT_EQ(s.database().basicInfo().count(), 1);
  EXPECT_EQ(s.database().basicInfo().item(0).getText(jbxx::Name), "旧工程数据");
  // The data was copied, not moved: the old ATemp.dat is still there.
  EXPECT_TRUE(fs::exists(dir / "ATemp.dat"));
}

TEST(SubProjects, NewProjectWithoutAnyFileGetsAnEmptyTableFile) {
  TempDir dir;
  FakeWindow window(dir.path());
  const auto sprjs = openSubProjects(window, "新工程");  // creates ATemp.xml as well
  ASSERT_EQ(sprjs.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "ATemp.xml"));
  EXPECT_TRUE(fs::exists(sprjs[0]->fileName()));
  // The table file exists even though it holds no records, so the sub-project's database starts
  // empty.
  EXPECT_EQ(sprjs[0]->database().basicInfo().count(), 0);
}

// Reads a whole file as raw bytes; the tests use it as the in-memory image of a table file.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A package read into memory: the sub-projects load from its table files' bytes and no table file
// is read, created or copied in the working folder.
TEST(SubProjects, SubProjectsOpenFromTableImagesWithoutTouchingFiles) {
  TempDir dir;
  FakeWindow window(dir.path());
  const std::string g2 = guidToString(newGuid());
  writeTableFile(dir / "a.dat", "甲");
  writeTableFile(dir / (g2 + ".dat"), "乙");
  writeSubProjectList(dir / "ATemp.xml", {{"{G1}", "{Q1}", "一标段", "a.dat"}, {g2, "", "", ""}});
  // The images are keyed by the names the list resolves to: a.dat as written, and the GUID file
  // name for the entry whose file is derived.
  std::map<std::string, std::string> images{{"a.dat", bytesOf(dir / "a.dat")}, {g2 + ".dat", bytesOf(dir / (g2 + ".dat"))}};
  // Returns a reference into the map, so images must outlive every call. A name the map lacks
  // throws VarnokError, which openSubProjects passes on (checked below).
  const TableImageFn tables = [&images](const std::string& name) -> const std::string& {
    const auto found = images.find(name);
    if (found == images.end()) throw VarnokError("没有" + name);
    return found->second;
  };
  // With the files gone, every value read below must come from the images, and any file found
  // afterwards was made by openSubProjects.
  fs::remove(dir / "a.dat");
  fs::remove(dir / (g2 + ".dat"));

  auto sprjs = openSubProjects(window, "工程", tables);
  ASSERT_EQ(sprjs.size(), 2u);
  EXPECT_EQ(sprjs[0]->name(), "一标段");
  EXPECT_EQ(sprjs[0]->database().basicInfo().item(0).getText(jbxx::Name), "甲");
  // The derived file name is still reported, though no such file exists.
  EXPECT_EQ(sprjs[1]->fileName(), dir / (g2 + ".dat"));
  EXPECT_EQ(sprjs[1]->database().basicInfo().item(0).getText(jbxx::Name), "乙");
  EXPECT_FALSE(fs::exists(dir / "a.dat"));
  EXPECT_FALSE(fs::exists(dir / (g2 + ".dat")));

  // A table file the package lacks is an error, not an empty sub-project.
  images.erase("a.dat");
  EXPECT_THROW(openSubProjects(window, "工程", tables), VarnokError);
  EXPECT_FALSE(fs::exists(dir / "a.dat"));

  // A project saved before sub-projects: its ATemp.dat, nothing copied.
  TempDir legacy;
  FakeWindow old(legacy.path());
  writeTableFile(legacy / "ATemp.dat", "旧工程数据");
  ensureProjectXml(legacy / "ATemp.xml");
  const std::string oldImage = bytesOf(legacy / "ATemp.dat");
  fs::remove(legacy / "ATemp.dat");
  // For the legacy layout the only image served is ATemp.dat; any other name throws, so the open
  // also shows that no other table image is requested.
  sprjs = openSubProjects(old, "老工程", [&oldImage](const std::string& name) -> const std::string& {
    if (name != "ATemp.dat") throw VarnokError("没有" + name);
    return oldImage;
  });
  ASSERT_EQ(sprjs.size(), 1u);
  EXPECT_EQ(sprjs[0]->database().basicInfo().item(0).getText(jbxx::Name), "旧工程数据");
  // No GUID-named copy is written when the data comes from an image.
  EXPECT_FALSE(fs::exists(sprjs[0]->fileName()));
}

TEST(SubProjects, TableFileNamesOutsideTheWorkingFolderAreRefused) {
  // Each name would reach a file outside the working folder: a parent step, an absolute path, a
  // sub-folder, and a parent step written with a backslash.
  for (const char* name : {"../a.dat", "/tmp/a.dat", "sub/a.dat", "..\\a.dat"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    // The working folder is a sub-folder of dir, so a parent step would land on dir/a.dat, which
    // must not be created.
    FakeWindow window(dir / "work");
    fs::create_directories(dir / "work");
    writeSubProjectList(dir / "work" / "ATemp.xml", {{"{G}", "", "x", name}});
    EXPECT_THROW(openSubProjects(window, "p"), VarnokError);
    EXPECT_FALSE(fs::exists(dir / "a.dat"));
  }
}

}  // namespace
}  // namespace varnok
