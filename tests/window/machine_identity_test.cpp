/*
 * machineIdentification joins a code and four reader results, in order processor, board, disk and
 * MAC, with semicolons. A reader that throws or is not given yields an empty field, except that
 * the disk field then becomes a single space. recordMachineStamp puts that string into
 * TPrjAttri::MachineStamp, clears it under its first flag, and appends it to Log.txt under its
 * second flag. firstDiskSerial, firstMacWithIp and the system readers are checked against a fake
 * sysfs tree, given interface lists and the running machine.
 */
#include "window/machine_identity.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

// Fixed readers make the expected strings exact.
MachineSources fixed() {
  return {[] { return std::string("BFEBFBFF000906EA"); }, [] { return std::string("BRD-1"); },
          [] { return std::string("WD-123"); }, [] { return std::string("00:1A:2B:3C:4D:5E"); }};
}

std::string logOf(const fs::path& exeDir) {
  std::error_code ec;
  return fs::exists(exeDir / "Log.txt", ec) ? test::readBytes(exeDir / "Log.txt") : std::string();
}

TEST(MachineIdentity, FiveValuesInTheirOrder) {
  EXPECT_EQ(machineIdentification("QJ2018", fixed()), "QJ2018;BFEBFBFF000906EA;BRD-1;WD-123;00:1A:2B:3C:4D:5E");
}

TEST(MachineIdentity, FailingReadersGiveEmptyValuesAndTheDiskOneBlank) {
  const auto fail = []() -> std::string { throw std::runtime_error("no access"); };
  struct Case {
    const char* what;
    MachineSources sources;
    const char* expected;
  };
  auto s = fixed();
  // For "all throw", tracing gives "C", then an empty processor field, an empty board field, " "
  // for the disk and an empty MAC, which yields "C;;; ;".
  const Case cases[] = {
      {"all throw", {fail, fail, fail, fail}, "C;;; ;"},
      {"none given", {}, "C;;; ;"},
      {"board throws", {s.processorId, fail, s.diskSerial, s.macAddress}, "C;BFEBFBFF000906EA;;WD-123;00:1A:2B:3C:4D:5E"},
      {"no adapter with an address", {s.processorId, s.boardSerial, s.diskSerial, [] { return std::string(); }},
       "C;BFEBFBFF000906EA;BRD-1;WD-123;"},
  };
  for (const auto& c : cases) EXPECT_EQ(machineIdentification("C", c.sources), c.expected) << c.what;
}

TEST(MachineIdentity, BidSavesRecordTheStampAndDesignModeLogsIt) {
  TempDir home;
  TPrjAttri attri;
  attri.PricingSoftwareCode = "P1";
  // With both flags clear, the stamp is recorded from the code and the readers, and nothing is
  // logged.
  recordMachineStamp(attri, false, false, home.path(), fixed());
  EXPECT_EQ(attri.MachineStamp, "P1;BFEBFBFF000906EA;BRD-1;WD-123;00:1A:2B:3C:4D:5E");
  EXPECT_EQ(logOf(home.path()), "");

  recordMachineStamp(attri, false, true, home.path(), fixed());
  const std::string log = logOf(home.path());
  // The log line is the stamp after "  : " and ends in CRLF.
  EXPECT_NE(log.find("  : P1;BFEBFBFF000906EA;BRD-1;WD-123;00:1A:2B:3C:4D:5E\r\n"), std::string::npos) << log;

  // Tender mode: empty, whatever the computer, and nothing logged.
  recordMachineStamp(attri, true, true, home.path(), fixed());
  EXPECT_EQ(attri.MachineStamp, "");
  EXPECT_EQ(logOf(home.path()), log);

  // An unwritable log does not stop the save.
  EXPECT_NO_THROW(recordMachineStamp(attri, false, true, home / "missing" / "dir", fixed()));
  // The stamp is still set even though the log write failed.
  EXPECT_EQ(attri.MachineStamp, "P1;BFEBFBFF000906EA;BRD-1;WD-123;00:1A:2B:3C:4D:5E");
}

TEST(MachineIdentity, FirstDiskSerialFromSysfs) {
  TempDir sys;
  // A missing directory and an empty one both give the single-space result.
  EXPECT_EQ(firstDiskSerial(sys / "none"), " ");
  EXPECT_EQ(firstDiskSerial(sys.path()), " ");
  // Virtual devices have no device link; removable ones are skipped.
  test::writeBytes(sys / "loop0" / "removable", "0\n");
  test::writeBytes(sys / "sda" / "device" / "model", "USB\n");
  test::writeBytes(sys / "sda" / "removable", "1\n");
  test::writeBytes(sys / "sda" / "device" / "serial", "USBSERIAL\n");
  test::writeBytes(sys / "vdb" / "device" / "x", "");
  test::writeBytes(sys / "vdb" / "serial", "SECOND\n");
  test::writeBytes(sys / "sdb" / "removable", "0\n");
  fs::create_directories(sys / "sdb" / "device");
  EXPECT_EQ(firstDiskSerial(sys.path()), " ");  // sdb comes first and tells no serial

  // The unit-serial page: 4 header bytes, then the serial, padded.
  test::writeBytes(sys / "sdb" / "device" / "vpd_pg80", std::string("\0\x80\0\x18", 4) + "  S3Z9NB0K123456A1234567");
  // After the four header bytes, trimming the two leading spaces leaves 22 characters, and the
  // first 20 are kept.
  EXPECT_EQ(firstDiskSerial(sys.path()), "S3Z9NB0K123456A12345");  // cut at 20, trimmed

  // A serial file under device is preferred to the page and is trimmed.
  test::writeBytes(sys / "sdb" / "device" / "serial", "  WD-WX11A  \n");
  EXPECT_EQ(firstDiskSerial(sys.path()), "WD-WX11A");
  EXPECT_EQ(firstLineOf(sys / "vdb" / "serial"), "SECOND");
  EXPECT_EQ(firstLineOf(sys / "nothing"), "");
}

TEST(MachineIdentity, MacOfTheFirstInterfaceWithAnAddress) {
  const std::vector<NetInterface> interfaces = {
      {"lo", true, true, ""},
      {"eth0", false, false, "00:00:00:00:00:01"},
      {"wlan0", false, true, "AA:BB:CC:DD:EE:FF"},
      {"eth1", false, true, "11:22:33:44:55:66"},
  };
  // lo and eth0 are passed over, and wlan0 is the first entry with its second flag set.
  EXPECT_EQ(firstMacWithIp(interfaces), "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(firstMacWithIp({{"lo", true, true, ""}, {"eth0", false, false, "00:00:00:00:00:01"}}), "");
  // An interface with an address but without hardware address still is the first one.
  EXPECT_EQ(firstMacWithIp({{"tun0", false, true, ""}, {"eth1", false, true, "11:22:33:44:55:66"}}), "");
}

TEST(MachineIdentity, SystemReadersAnswerWithoutFailing) {
  const auto id = machineIdentification("X", systemMachineSources());
  // The result always has five fields, whatever the readers return.
  EXPECT_EQ(std::count(id.begin(), id.end(), ';'), 4) << id;
  EXPECT_EQ(id.rfind("X;", 0), 0u);
  const auto cpu = cpuidProcessorId();
#if defined(__x86_64__)
  EXPECT_EQ(cpu.size(), 16u) << cpu;
#endif
  for (const auto& i : networkInterfaces())
    if (!i.mac.empty()) {
      // Each reported MAC is in the 17-character colon-separated form.
      EXPECT_EQ(i.mac.size(), 17u) << i.name;
    }
}

}  // namespace
}  // namespace varnok
