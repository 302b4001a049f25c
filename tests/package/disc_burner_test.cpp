// Burning to an image file: two burns give two sessions, the Joliet label, and files a standard
// ISO reader finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "package/disc_burner.h"
#include "support/temp_dir.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns all it wrote to standard output; the unique_ptr closes the pipe
// with pclose on every return path, and a failed popen gives an empty string.
std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

// The volume id of the Joliet descriptor (type 2) the image starts with, UCS-2 to UTF-8.
std::string jolietVolumeId(const std::string& image) {
  // ISO 9660 volume descriptors start at sector 16 of 2048-byte sectors; the scan stops at the
  // terminator (type 255), the end of the image or sector 64, and returns an empty string if no
  // Joliet descriptor comes first.
  for (std::size_t sector = 16; (sector + 1) * 2048 <= image.size() && sector < 64; ++sector) {
    const char* d = image.data() + sector * 2048;
    if (static_cast<unsigned char>(d[0]) == 255) break;
    if (d[0] != 2 || std::string(d + 1, 5) != "CD001") continue;
    std::string out;
    // The volume identifier is 32 bytes at offset 40, i.e. 16 big-endian UCS-2 units, each turned
    // into one to three UTF-8 bytes; for example 0x6C34 is at least 0x800, so it becomes E6 B0 B4.
    for (int i = 0; i < 32; i += 2) {
      const unsigned u = (static_cast<unsigned char>(d[40 + i]) << 8) | static_cast<unsigned char>(d[41 + i]);
      if (u < 0x80) {
        out += static_cast<char>(u);
      } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  return {};
}

TEST(JolietLabel, CutToSixteenCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"引水工程", "引水工程"},
      {"投标公司{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "投标公司{0F1E2D3C-4B"},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
      {"\xF0\x9F\x98\x80" "ABCDEFGHIJKLMNO", "\xF0\x9F\x98\x80" "ABCDEFGHIJKLMN"},  // two UTF-16 units
  };
  // The label keeps at most 16 UTF-16 units: the emoji counts as two, leaving room for 14 letters,
  // and the GUID label keeps 4 Chinese characters plus 12 units of the brace and hex.
  for (const auto& [in, out] : cases) EXPECT_EQ(jolietLabel(in), out) << in;
}

TEST(DiscBurner, TwoBurnsToOneImageGiveTwoSessions) {
  TempDir dir;
  // Larger than the image's system area, so that the file's data must really be written.
  std::string firstBytes(300 * 1024, '\0');
  // A repeating a-z pattern instead of zeros makes misplaced or blank sectors show up in the final
  // byte comparison.
  for (std::size_t i = 0; i < firstBytes.size(); ++i) firstBytes[i] = static_cast<char>('a' + i % 26);
  writeBytes(dir / "引水工程.zbs", firstBytes);
  writeBytes(dir / "second.tbs", "second document");
  // The prefix makes burnSession write to an image file at this path instead of a recorder.
  const std::string device = std::string(kImageTargetPrefix) + (dir / "disc.iso").string();

  std::vector<std::string> messages;
  int lastSector = -1, lastTotal = 0;
  BurnEvents events;
  events.message = [&](const std::string& m) { messages.push_back(m); };
  // Only the last progress call is kept; after the first burn its sector must equal its total,
  // showing progress reached the end.
  events.progress = [&](int s, int t) {
    lastSector = s;
    lastTotal = t;
  };
  // The burn dialog lists the recorders before anything is burnt; the libraries initialise here.
  ASSERT_TRUE(recorderNames().has_value());
  const auto first = burnSession({device, "引水工程", {dir / "引水工程.zbs"}}, events);
  ASSERT_EQ(first.outcome, BurnOutcome::Written) << first.error;
  EXPECT_EQ(lastSector, lastTotal);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "添加文件！"), messages.end());
  // A second burn to the same image must add a session; this long label is what the final Joliet
  // check reads back, cut to 16 units.
  const auto second = burnSession({device, "投标公司{0F1E2D3C-4B5A-6978}", {dir / "second.tbs"}}, events);
  ASSERT_EQ(second.outcome, BurnOutcome::Written) << second.error;

  const std::string iso = (dir / "disc.iso").string();
  const std::string toc = run("xorriso -indev '" + iso + "' -toc 2>&1");
  int sessions = 0;
  // Each occurrence of "ISO session" in xorriso's table of contents counts once; p moves past
  // every match before searching again.
  for (std::size_t p = 0; (p = toc.find("ISO session", p)) != std::string::npos; ++p) ++sessions;
  EXPECT_EQ(sessions, 2) << toc;
  // The newest session carries both files; the first one is still readable in it.
  const std::string listing = run("7z l '" + iso + "' 2>&1");
  EXPECT_NE(listing.find("引水工程.zbs"), std::string::npos) << listing;
  EXPECT_NE(listing.find("second.tbs"), std::string::npos) << listing;
  // 7z e -so writes the file to standard output, so all 300 KiB of the first burn's file must come
  // back unchanged after the second burn.
  EXPECT_TRUE(run("cd '" + dir.path().string() + "' && 7z e -so '" + iso + "' 引水工程.zbs 2>/dev/null") == firstBytes)
      << "the first session's document is not whole";
  EXPECT_EQ(jolietVolumeId(readBytes(dir / "disc.iso")), "投标公司{0F1E2D3C-4B");
}

TEST(DiscBurner, MissingRecorderIsNotReadyAndNothingIsWrittenWithoutFiles) {
  TempDir dir;
  // A device path that does not exist gives DriveNotReady.
  const auto none = burnSession({"/dev/no-such-recorder", "x", {dir / "a"}});
  EXPECT_EQ(none.outcome, BurnOutcome::DriveNotReady);
  // The only listed file does not exist, so there is nothing to burn.
  const auto empty = burnSession({std::string(kImageTargetPrefix) + (dir / "disc.iso").string(), "x", {dir / "missing"}});
  EXPECT_EQ(empty.outcome, BurnOutcome::NothingToBurn);
  // The image may be absent or empty, but must hold no bytes.
  EXPECT_FALSE(fs::exists(dir / "disc.iso") && fs::file_size(dir / "disc.iso") > 0);
}

}  // namespace
}  // namespace varnok::test
