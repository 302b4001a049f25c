/*
 * Gathers four identity values of the computer and joins them with the pricing software's code
 * into the stamp a bid save records. systemMachineSources binds the readers to cpuid, files under
 * /sys and getifaddrs. machineIdentification calls each reader through ask, so a missing or
 * throwing reader gives a fallback instead of an error. recordMachineStamp stores the result, or
 * clears it in tender mode.
 */
#include "window/machine_identity.h"

#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "shell/dialog_rules.h"
#include "shell/log.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kSerialLength = 20;
// The disk value when no serial is found or the reader fails; the other values fall back to empty
// instead.
const std::string kNoDiskSerial = " ";

std::string ask(const std::function<std::string()>& reader, const std::string& failed) {
  if (!reader) return failed;
  try {
    return reader();
  } catch (...) {
    return failed;
  }
}

std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only printable ASCII goes into the stamp; sysfs and the unit-serial page may pad with zeros.
std::string printable(std::string_view raw) {
  std::string out;
  for (char c : raw)
    if (c >= ' ' && c <= '~') out += c;
  return out;
}

std::string serialFromVpdPage(const std::string& page) {
  // A unit-serial VPD page keeps its page code in byte 1, a big-endian length in bytes 2 and 3,
  // and the serial from byte 4: 00 80 00 08 followed by eight characters yields those eight, and
  // substr stops at the page's end when the length claims more.
  if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80) return {};
  const std::size_t length = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
  return page.substr(4, length);
}

std::string diskSerialOf(const fs::path& disk) {
  // Each source is judged after unprintable bytes and blanks are dropped, so a zero-padded or
  // blank file counts as empty and the next source is tried.
  std::string serial = readWhole(disk / "device" / "serial");
  if (trimmedText(printable(serial)).empty()) serial = readWhole(disk / "serial");
  if (trimmedText(printable(serial)).empty()) serial = serialFromVpdPage(readWhole(disk / "device" / "vpd_pg80"));
  serial = trimmedText(printable(serial));
  // The cut can leave a trailing blank, hence the second trim: "WD-1234567890123456 XY" cut at 20
  // is "WD-1234567890123456 ", which is returned without its blank.
  if (serial.size() > kSerialLength) serial.resize(kSerialLength);
  return trimmedText(serial);
}

}  // namespace

std::string cpuidProcessorId() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return {};
  // EDX comes first, each register as eight upper-case hex digits: EDX 0x1F and EAX 0x306A9 give
  // "0000001F000306A9".
  return fmt::format("{:08X}{:08X}", edx, eax);
#else
  return {};
#endif
}

std::string firstLineOf(const fs::path& file) {
  const std::string text = readWhole(file);
  return trimmedText(printable(text.substr(0, text.find('\n'))));
}

std::string firstDiskSerial(const fs::path& sysBlock) {
  std::vector<fs::path> disks;
  std::error_code ec;
  for (fs::directory_iterator it(sysBlock, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!fs::exists(it->path() / "device", entryError)) continue;
    // Only a removable file reading exactly 1 excludes a disk; an unreadable one reads empty, and
    // the disk stays.
    if (firstLineOf(it->path() / "removable") == "1") continue;
    disks.push_back(it->path());
  }
  // Sorting by path makes the choice independent of directory order, e.g. nvme0n1 comes before
  // sda. Only that first disk is read: when it has no serial, the result is the blank and not the
  // next disk's serial.
  std::sort(disks.begin(), disks.end());
  if (disks.empty()) return kNoDiskSerial;
  const std::string serial = diskSerialOf(disks.front());
  return serial.empty() ? kNoDiskSerial : serial;
}

std::vector<NetInterface> networkInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  // freeifaddrs runs on every return, including one thrown from fmt::format.
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, &freeifaddrs);
  std::vector<NetInterface> out;
  // getifaddrs gives one record per address, so records are merged by name, and each interface
  // keeps its first position.
  const auto entry = [&out](const char* name) -> NetInterface& {
    for (auto& i : out)
      if (i.name == name) return i;
    out.push_back({name, false, false, {}});
    return out.back();
  };
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    auto& i = entry(a->ifa_name);
    i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    if (!a->ifa_addr) continue;
    const int family = a->ifa_addr->sa_family;
    if (family == AF_INET || family == AF_INET6) i.hasIpAddress = true;
    if (family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
      std::string mac;
      for (int b = 0; b < ll->sll_halen && b < 8; ++b)
        mac += fmt::format("{}{:02X}", b ? ":" : "", ll->sll_addr[b]);
      // An all-zero address is no hardware address.
      if (std::any_of(ll->sll_addr, ll->sll_addr + std::min<int>(ll->sll_halen, 8), [](unsigned char c) { return c; }))
        i.mac = mac;
    }
  }
  return out;
}

std::string firstMacWithIp(const std::vector<NetInterface>& interfaces) {
  // The first match ends the search even when it has no MAC, which then gives empty.
  for (const auto& i : interfaces)
    if (!i.loopback && i.hasIpAddress) return i.mac;
  return {};
}

MachineSources systemMachineSources() {
  MachineSources s;
  s.processorId = &cpuidProcessorId;
  s.boardSerial = [] { return firstLineOf("/sys/class/dmi/id/board_serial"); };
  s.diskSerial = [] { return firstDiskSerial("/sys/block"); };
  s.macAddress = [] { return firstMacWithIp(networkInterfaces()); };
  return s;
}

std::string machineIdentification(const std::string& pricingSoftwareCode, const MachineSources& sources) {
  // The readers run in the unspecified order C++ gives function arguments. With no cpuid, board
  // "B1", no disk serial and MAC 00:1A:2B:3C:4D:5E, the stamp for code "C" is "C;;B1;
  // ;00:1A:2B:3C:4D:5E".
  return fmt::format("{};{};{};{};{}", pricingSoftwareCode, ask(sources.processorId, ""), ask(sources.boardSerial, ""),
                     ask(sources.diskSerial, kNoDiskSerial), ask(sources.macAddress, ""));
}

void recordMachineStamp(TPrjAttri& attri, bool tender, bool designMode, const fs::path& exeDir,
                        const MachineSources& sources) {
  if (tender) {
    attri.MachineStamp.clear();
    return;
  }
  attri.MachineStamp = machineIdentification(attri.PricingSoftwareCode, sources);
  if (!designMode) return;
  try {
    appendLog(exeDir, attri.MachineStamp);
  } catch (const std::exception&) {
    // The log line is for the installer's eyes; the save goes on without it.
  }
}

}  // namespace varnok
