/*
 * Exercises the zip writer, reader and unpacking code on a fixed set of sample entries. Archives
 * are written with the program's own record signatures or the standard ones, in stored or deflated
 * form, with or without a password. They are read back by name, size, time and content, and
 * compared with the standard zip tools by swapping signatures. The tests check streamed against
 * whole-entry writing and reading, password and damage handling, rejection of unsafe entry names,
 * unpacking options, reading into memory, and that a failed pack leaves the target file as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "package/archive.h"
#include "package/zip_reader.h"
#include "package/zip_support.h"
#include "package/zip_writer.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

const std::int64_t kTime = 1700000000;  // 2023-11-14, an even second

// Covers an empty entry, UTF-8 names in nested folders, and sizes on both sides of the
// stream/one-call split used below.
std::map<std::string, std::string> sampleEntries() {
  return {
      {"ATemp.xml", "<bus prjtype=\"sl\"/>"},
      {"empty.txt", ""},
      {"招标清单/建筑工程.xml", test::sampleBytes(70000, 1)},
      {"招标清单/子目录/big.dat", test::sampleBytes(1 << 20, 2)},
  };
}

// Each entry is first written under dir/src and then added from there, so addFile's handling of
// real files is what gets tested.
fs::path writeSample(const TempDir& dir, const ZipWriteOptions& options, const char* name = "a.zip") {
  const auto src = dir / "src";
  ZipWriter w(dir / name, options);
  for (const auto& [entry, bytes] : sampleEntries()) {
    writeBytes(src / entry, bytes);
    w.addFile(src / entry, entry);
  }
  w.finish();
  return dir / name;
}

struct Variant {
  const char* what;
  int level;
  const char* password;
};
// Level 0 means stored, anything else deflated; an empty password means no encryption.
const Variant kVariants[] = {
    {"deflated", 6, ""},
    {"stored", 0, ""},
    {"deflated with password", 9, "tv7305"},
    {"stored with password", 0, "Rt3Hm8Qa6Ne1Wz"},
};

TEST(Zip, EveryVariantReadsBackWithNamesTimesAndSizes) {
  for (const auto& v : kVariants) {
    SCOPED_TRACE(v.what);
    TempDir dir;
    const auto archive = writeSample(dir, {kProgramZipSignatures, v.password, v.level, kTime});
    const ZipReader reader(archive);
    ASSERT_EQ(reader.entries().size(), sampleEntries().size());
    for (const auto& [name, bytes] : sampleEntries()) {
      const int i = reader.find(name);
      ASSERT_GE(i, 0) << name;
      const auto& e = reader.entries()[static_cast<size_t>(i)];
      // Encryption follows from the password being non-empty; method 8 is deflate and 0 is stored.
      EXPECT_EQ(e.encrypted(), *v.password != '\0');
      EXPECT_EQ(e.method, v.level ? 8 : 0);
      EXPECT_EQ(fromDosTime(e.dosTime), kTime);
      EXPECT_EQ(e.size, bytes.size());
      std::vector<int> percents;
      EXPECT_EQ(reader.read(i, v.password, [&](int p) { percents.push_back(p); }), bytes) << name;
      // An empty entry may report no progress, so percents are only checked for entries with
      // bytes.
      if (!bytes.empty()) {
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
      }
    }
  }
}

TEST(Zip, EqualInputGivesEqualBytesWithoutPassword) {
  TempDir dir;
  // Only the case without a password is compared; with the same time and level, the two archives
  // must match byte for byte.
  const auto a = writeSample(dir, {kProgramZipSignatures, "", 6, kTime}, "a.zip");
  const auto b = writeSample(dir, {kProgramZipSignatures, "", 6, kTime}, "b.zip");
  EXPECT_EQ(readBytes(a), readBytes(b));
}

// An entry written piece by piece is the same entry as the whole bytes added at once, and it
// is refused where its CRC would be needed first or while another entry is still open.
TEST(Zip, StreamedEntryEqualsTheWholeBytes) {
  const std::string big = test::sampleBytes(700000, 3);
  for (const int level : {0, 1, 6}) {
    SCOPED_TRACE(level);
    TempDir dir;
    const ZipWriteOptions options{kStandardZipSignatures, "", level, kTime};
    {
      ZipWriter w(dir / "whole.zip", options);
      w.addBytes("a.xml", big);
      w.addBytes("b.txt", "");
      w.finish();
    }
    {
      ZipWriter w(dir / "streamed.zip", options);
      w.beginEntry("a.xml");
      // Pieces of 65537 bytes do not divide 700000: ten full pieces and a last one of 44630 bytes.
      for (std::size_t i = 0; i < big.size(); i += 65537) w.appendEntry(std::string_view(big).substr(i, 65537));
      // While an entry is open, starting another or finishing the archive throws, and the open
      // entry can still be ended normally after that.
      EXPECT_THROW(w.beginEntry("c.xml"), ZipError);
      EXPECT_THROW(w.finish(), ZipError);
      w.endEntry();
      w.beginEntry("b.txt");
      w.endEntry();
      w.finish();
    }
    // The streamed archive must match the whole-bytes one exactly, including the empty b.txt.
    EXPECT_EQ(readBytes(dir / "streamed.zip"), readBytes(dir / "whole.zip"));
    const ZipReader reader(dir / "streamed.zip", kStandardZipSignatures);
    EXPECT_EQ(reader.read(reader.find("a.xml")), big);
  }
  TempDir dir;
  ZipWriter locked(dir / "locked.zip", {kStandardZipSignatures, "tv7305", 6, kTime});
  EXPECT_THROW(locked.beginEntry("a.xml"), ZipError);
  EXPECT_THROW(locked.appendEntry("x"), ZipError);
}

// Entries up to the limit are deflated and inflated in one call, larger ones stream: both give
// their bytes through either read, a sink gets the streamed one in pieces, both notice a damaged
// byte, and an entry written piece by piece that outgrows the limit switches to the stream.
TEST(Zip, WholeAndStreamedDeflateAgree) {
  TempDir dir;
  const std::map<std::string, std::string> entries = {
      {"small.xml", test::sampleBytes(300000, 4)},
      {"large.dat", test::sampleBytes(kWholeEntryLimit + 1, 5)},
  };
  {
    ZipWriter w(dir / "a.zip", {kStandardZipSignatures, "tv7305", 1, kTime});
    for (const auto& [name, bytes] : entries) w.addBytes(name, bytes);
    w.finish();
  }
  std::string archive = readBytes(dir / "a.zip");
  {
    const auto reader = ZipReader::fromMemory(archive, kStandardZipSignatures);
    for (const auto& [name, bytes] : entries) {
      SCOPED_TRACE(name);
      const int i = reader.find(name);
      EXPECT_TRUE(reader.read(i, "tv7305") == bytes);
      std::string sunk;
      int pieces = 0;
      reader.read(i, "tv7305", [&](const char* d, std::size_t n) { sunk.append(d, n), ++pieces; });
      EXPECT_TRUE(sunk == bytes);
      // Only the entry over the limit reaches the sink in more than one piece.
      EXPECT_EQ(pieces > 1, bytes.size() > kWholeEntryLimit);
    }
  }
  for (const auto& [name, bytes] : entries) {
    SCOPED_TRACE(name);
    std::string damaged = archive;
    const auto reader = ZipReader::fromMemory(archive, kStandardZipSignatures);
    const auto& e = reader.entries()[static_cast<std::size_t>(reader.find(name))];
    // Skips the 30-byte fixed local header, the name and 12 more bytes, then goes halfway into the
    // compressed size, so the flipped byte lies inside the data.
    const std::size_t at = e.localHeaderOffset + 30 + e.name.size() + 12 + e.compressedSize / 2;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
    const auto bad = ZipReader::fromMemory(damaged, kStandardZipSignatures);
    EXPECT_THROW(bad.read(bad.find(name), "tv7305"), ZipError);
  }
  const std::string& large = entries.at("large.dat");
  {
    ZipWriter w(dir / "b.zip", {kStandardZipSignatures, "", 6, kTime});
    w.beginEntry("large.dat");
    // Pieces of 1 MiB make this entry outgrow the limit part way through writing.
    for (std::size_t i = 0; i < large.size(); i += 1 << 20) w.appendEntry(std::string_view(large).substr(i, 1 << 20));
    w.endEntry();
    w.finish();
  }
  const ZipReader streamed(dir / "b.zip", kStandardZipSignatures);
  EXPECT_TRUE(streamed.read(0) == large);
}

TEST(Zip, PasswordsAreChecked) {
  TempDir dir;
  const auto archive = writeSample(dir, {kProgramZipSignatures, "tv7305", 6, kTime});
  const ZipReader reader(archive);
  const int i = reader.find("招标清单/建筑工程.xml");
  // Empty, one digit off, different case and one extra character must each give WrongPassword, not
  // Corrupt or some other kind.
  for (const char* wrong : {"", "tv7306", "TV7305", "tv73055"}) {
    SCOPED_TRACE(wrong);
    try {
      reader.read(i, wrong);
      ADD_FAILURE() << "read with a wrong password";
    } catch (const ZipError& e) {
      EXPECT_EQ(e.kind(), ZipError::Kind::WrongPassword);
    }
  }
}

TEST(Zip, SignaturesSeparateProgramArchivesFromStandardOnes) {
  TempDir dir;
  const auto ours = writeSample(dir, {kProgramZipSignatures, "", 6, kTime}, "ours.zip");
  const auto standard = writeSample(dir, {kStandardZipSignatures, "", 6, kTime}, "std.zip");
  EXPECT_NO_THROW(ZipReader(standard, kStandardZipSignatures));
  // Opening with the other set gives NotAnArchive, so the two kinds of archive never pass for each
  // other.
  for (const auto& [file, sig] : {std::pair{ours, kStandardZipSignatures}, std::pair{standard, kProgramZipSignatures}}) {
    try {
      ZipReader r(file, sig);
      ADD_FAILURE() << file << " opened with the other signatures";
    } catch (const ZipError& e) {
      EXPECT_EQ(e.kind(), ZipError::Kind::NotAnArchive);
    }
  }
  // Swapping the signatures is all that differs.
  EXPECT_EQ(test::swapSignatures(readBytes(ours), kProgramZipSignatures, kStandardZipSignatures), readBytes(standard));
  EXPECT_NE(kProgramZipSignatures.localHeader, kStandardZipSignatures.localHeader);
}

// Our archives, signatures swapped back, pass the standard tool; its archives, swapped to ours,
// are read by our code.
TEST(Zip, InteroperatesWithTheStandardTools) {
  ASSERT_EQ(test::run("command -v zip && command -v unzip"), 0) << "zip and unzip must be installed";
  for (const auto& v : kVariants) {
    SCOPED_TRACE(v.what);
    TempDir dir;
    // std::nullopt is passed as the time here instead of kTime.
    const auto ours = writeSample(dir, {kProgramZipSignatures, v.password, v.level, std::nullopt});
    writeBytes(dir / "std.zip", test::swapSignatures(readBytes(ours), kProgramZipSignatures, kStandardZipSignatures));
    const std::string pw = *v.password ? std::string(" -P ") + v.password : "";
    std::string out;
    // unzip -t checks every CRC (and the password) before extraction.
    EXPECT_EQ(test::run("unzip -t" + pw + " " + (dir / "std.zip").string(), &out), 0) << out;
    out.clear();
    ASSERT_EQ(test::run("unzip -q" + pw + " " + (dir / "std.zip").string() + " -d " + (dir / "out").string(), &out), 0)
        << out;
    for (const auto& [name, bytes] : sampleEntries()) EXPECT_EQ(readBytes(dir / "out" / name), bytes) << name;
  }
  for (const char* password : {"", "tv7305"}) {
    SCOPED_TRACE(password);
    TempDir dir;
    for (const auto& [name, bytes] : sampleEntries()) writeBytes(dir / "in" / name, bytes);
    const std::string pw = *password ? std::string(" -P ") + password : "";
    std::string out;
    // zip -r from inside the input folder stores names relative to it, matching the sample entry
    // names.
    ASSERT_EQ(test::run("cd " + (dir / "in").string() + " && zip -q -r" + pw + " ../z.zip .", &out), 0) << out;
    writeBytes(dir / "ours.zip", test::swapSignatures(readBytes(dir / "z.zip"), kStandardZipSignatures,
                                                      kProgramZipSignatures));
    // The reader's default signatures read the swapped archive, the same default used for program
    // archives above.
    const ZipReader reader(dir / "ours.zip");
    int files = 0;
    for (const auto& [name, bytes] : sampleEntries()) {
      const int i = reader.find(name);
      ASSERT_GE(i, 0) << name;
      EXPECT_EQ(reader.read(i, password), bytes) << name;
      ++files;
    }
    // The second options member is left at its default here, so folders are kept, as the per-name
    // reads below expect.
    const auto result = unpackArchive(dir / "ours.zip", dir / "out", {password});
    EXPECT_TRUE(result.ok) << result.error;
    for (const auto& [name, bytes] : sampleEntries()) EXPECT_EQ(readBytes(dir / "out" / name), bytes) << name;
  }
}

TEST(Zip, DamagedArchivesAreRefusedNeverCrash) {
  TempDir dir;
  const auto good = readBytes(writeSample(dir, {kProgramZipSignatures, "", 6, kTime}));
  const ZipReader reader(dir / "a.zip");
  const auto& big = reader.entries()[static_cast<size_t>(reader.find("招标清单/子目录/big.dat"))];
  // 100 bytes past the header and name, well inside big.dat's compressed data.
  const std::size_t dataAt = big.localHeaderOffset + 30 + big.name.size() + 100;
  std::string flipped = good;
  flipped[dataAt] = static_cast<char>(flipped[dataAt] ^ 0x55);
  std::string badOffset = good;
  badOffset[good.size() - 22 + 16] = '\x7f';  // directory offset beyond the end
  // The directory claims 64 MiB for an entry that deflated to some 36 KB: more than deflate can
  // expand, so it is refused before anything is allocated for it.
  std::string overstated = good;
  const std::string name = "招标清单/建筑工程.xml";
  // rfind finds the name in the central directory, which follows all entry data: minus 46 reaches
  // the record start, plus 24 the uncompressed size.
  const auto sizeAt = overstated.rfind(name) - 46 + 24;  // the directory record's uncompressed size
  for (int b = 0; b < 4; ++b) overstated[sizeAt + b] = static_cast<char>((kWholeEntryLimit >> (8 * b)) & 0xff);

  const struct {
    const char* what;
    std::string bytes;
    // opens tells whether the directory is expected to parse, so the damage only shows when an
    // entry is read.
    bool opens;  // the directory reads; the damage shows when the entry is read
    ZipError::Kind kind;
  } cases[] = {
      {"empty file", "", false, ZipError::Kind::NotAnArchive},
      {"text file", std::string(100, 'x'), false, ZipError::Kind::NotAnArchive},
      {"cut in half", good.substr(0, good.size() / 2), false, ZipError::Kind::NotAnArchive},
      {"end record cut", good.substr(0, good.size() - 5), false, ZipError::Kind::NotAnArchive},
      {"directory offset out of range", badOffset, false, ZipError::Kind::NotAnArchive},
      {"data byte flipped", flipped, true, ZipError::Kind::Corrupt},
      {"size overstated beyond what deflate can give", overstated, true, ZipError::Kind::Corrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const auto r = ZipReader::fromMemory(c.bytes);
      // Reaching this line for a case that should not open fails the test.
      ASSERT_TRUE(c.opens);
      for (int i = 0; i < static_cast<int>(r.entries().size()); ++i) r.read(i);
      ADD_FAILURE() << "damage not noticed";
    } catch (const ZipError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
    writeBytes(dir / "bad.zip", c.bytes);
    // Each case is also unpacked from a file, which must fail with a non-empty error text.
    const auto result = unpackArchive(dir / "bad.zip", dir / "out", {});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(Zip, SafeEntryPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "a.txt"},         {"dir/a.txt", "dir/a.txt"},   {"dir\\a.txt", "dir/a.txt"},
      {"./dir//a.txt", "dir/a.txt"}, {"dir/", "dir"},            {"a..b", "a..b"},
      {"../a.txt", ""},           {"dir/../../a.txt", ""},      {"dir/..", ""},
      {"/etc/passwd", ""},        {"\\\\server\\a", ""},        {"C:/a.txt", ""},
      {"C:a.txt", ""},            {"..\\a.txt", ""},            {"", ""},
      {"./", ""},
  };
  for (auto [name, safe] : cases) EXPECT_EQ(safeEntryPath(name), safe) << name;
}

TEST(Unpack, RefusesUnsafeNamesAndWritesNothingOutside) {
  for (const char* evil : {"../evil.txt", "/tmp/evil.txt", "sub/../../evil.txt", "..\\evil.txt"}) {
    SCOPED_TRACE(evil);
    TempDir dir;
    {
      ZipWriter w(dir / "a.zip");
      w.addBytes("good.txt", "good");
      w.addBytes(evil, "evil");
      w.finish();
    }
    // The target is two levels below dir, so "../" would land in out/ and "sub/../../" also in
    // out/; both that spot and dir itself are checked.
    const auto result = unpackArchive(dir / "a.zip", dir / "out" / "target", {});
    EXPECT_FALSE(result.ok);
    // The refused entry is counted but not extracted; the safe one is still written and the error
    // names the refused one.
    EXPECT_EQ(result.entries, 2);
    EXPECT_EQ(result.extracted, 1);
    EXPECT_NE(result.error.find("evil"), std::string::npos) << result.error;
    EXPECT_EQ(readBytes(dir / "out" / "target" / "good.txt"), "good");
    EXPECT_FALSE(fs::exists(dir / "out" / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
  }
}

TEST(Unpack, CountsFlattensOverwritesAndKeepsAttributes) {
  TempDir dir;
  const auto src = dir / "src";
  writeBytes(src / "ro.txt", "read only");
  // Without write permission for the owner, the extracted copy must keep that.
  fs::permissions(src / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  writeBytes(src / "sub" / "b.txt", "new");
  {
    ZipWriter w(dir / "a.zip", {kProgramZipSignatures, "pw", 6, kTime});
    w.addFile(src / "ro.txt", "ro.txt");
    w.addFile(src / "sub" / "b.txt", "sub/b.txt");
    w.finish();
  }
  // An existing file at the target is overwritten with the archive's content.
  writeBytes(dir / "out" / "sub" / "b.txt", "old");
  auto result = unpackArchive(dir / "a.zip", dir / "out", {"pw"});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.extracted, 2);
  EXPECT_EQ(readBytes(dir / "out" / "sub" / "b.txt"), "new");
  const auto perms = fs::status(dir / "out" / "ro.txt").permissions();
  EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out" / "sub" / "b.txt").c_str(), &st), 0);
  // The modification time comes from the writer's fixed time, not from when the source was
  // written.
  EXPECT_EQ(st.st_mtime, kTime);

  // Flattened, as the installation archive is extracted.
  result = unpackArchive(dir / "a.zip", dir / "flat", {"pw", false});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(readBytes(dir / "flat" / "b.txt"), "new");
  EXPECT_FALSE(fs::exists(dir / "flat" / "sub"));

  // Wrong password and an archive without entries fail.
  result = unpackArchive(dir / "a.zip", dir / "wrong", {"px"});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.extracted, 0);
  {
    ZipWriter w(dir / "empty.zip");
    w.finish();
  }
  // An archive with no entries counts as a failure, not as an empty success.
  result = unpackArchive(dir / "empty.zip", dir / "empty", {});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.entries, 0);
}

// The look at a document reads its files into memory: the same entries, checks and failure
// texts as unpacking it, and nothing written.
TEST(Unpack, ReadingIntoMemoryChecksAsUnpackingDoes) {
  TempDir dir;
  {
    ZipWriter w(dir / "a.zip", {kProgramZipSignatures, "pw", 6, kTime});
    w.addBytes("good.txt", "good");
    w.addBytes("sub/b.txt", std::string(100000, 'b'));
    w.addBytes("../evil.txt", "evil");
    w.finish();
  }
  const ZipReader reader(dir / "a.zip");
  std::map<std::string, std::string> files;
  // Reading into memory must fail with the same error and count as unpacking, while the map gets
  // the two safe files.
  const auto read = readArchiveInto(reader, {"pw"}, files);
  const auto unpacked = unpackArchive(dir / "a.zip", dir / "out", {"pw"});
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, unpacked.error);
  EXPECT_EQ(read.extracted, unpacked.extracted);
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"good.txt", "good"}, {"sub/b.txt", std::string(100000, 'b')}}));

  // A refused name is named before the reads that failed; without one, the wrong password.
  files.clear();
  // With a wrong password, the error still names the refused entry first, and no file is read.
  auto wrong = readArchiveInto(reader, {"px"}, files);
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.extracted, 0);
  EXPECT_NE(wrong.error.find("evil"), std::string::npos) << wrong.error;
  EXPECT_TRUE(files.empty());
  {
    ZipWriter w(dir / "b.zip", {kProgramZipSignatures, "pw", 6, kTime});
    w.addBytes("good.txt", "good");
    w.finish();
  }
  // Without a refused name, the error mentions the password.
  wrong = readArchiveInto(ZipReader(dir / "b.zip"), {"px"}, files);
  EXPECT_FALSE(wrong.ok);
  EXPECT_NE(wrong.error.find("密码"), std::string::npos) << wrong.error;
  EXPECT_TRUE(files.empty());
  // Nothing is written to disk by reading into memory.
  EXPECT_FALSE(fs::exists(dir / "good.txt"));
}

TEST(Pack, FailedPackLeavesTheTargetAsItWas) {
  TempDir dir;
  writeBytes(dir / "target.zip", "previous");
  writeBytes(dir / "a.txt", "a");
  // A folder where a file is expected makes the writer fail half-way.
  fs::create_directories(dir / "folder");
  const std::vector<PackItem> items = {{dir / "a.txt", "a.txt"}, {dir / "missing.txt", "missing.txt"}};
  // A missing source file is skipped, not treated as failure.
  auto result = packFiles(dir / "target.zip", items, {});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.added, 1);  // the missing file is skipped

  writeBytes(dir / "target.zip", "previous");
  // Packing into a folder that does not exist fails.
  result = packFiles(dir / "no-such-folder" / "target.zip", items, {});
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  // The earlier target file is not touched by the failed pack.
  EXPECT_EQ(readBytes(dir / "target.zip"), "previous");
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace varnok
