/*
 * Turns project attributes into a little-endian binary layout of length-prefixed GBK strings and
 * back, and keeps two further fields in an INI file in the work folder. encodeAttributeFile and
 * decodeAttributeFile work on bytes only; the file functions wrap them, writing through
 * writeFileIfChanged and reading the whole file before decoding. Decoding goes through a
 * bounds-checked cursor that raises VarnokError, which readAttributeFile turns into false.
 */
#include "package/attribute_file.h"

#include <fstream>
#include <iterator>

#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/ini_file.h"
#include "shell/safe_file.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

// The string is converted to GBK first, so the prefix counts GBK bytes, not UTF-8 bytes; the count
// goes least significant byte first, so 300 becomes 2C 01 00 00.
void putString(std::string& out, std::string_view utf8) {
  const std::string gbk = utf8ToGbk(utf8);
  const auto n = static_cast<std::uint32_t>(gbk.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  out += gbk;
}

// A cursor over the input: every read checks the remaining bytes first, so a truncated file raises
// instead of reading past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t byte() {
    need(1);
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }
  std::string string() {
    need(4);
    std::int64_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::int64_t>(static_cast<std::uint8_t>(bytes_[pos_ + static_cast<std::size_t>(i)])) << (8 * i);
    pos_ += 4;
    // A prefix with the top bit set is negative as the format's int32, so it is refused rather
    // than taken as a huge length.
    if (n & 0x80000000LL) throw VarnokError("工程属性文件损坏：长度为负");
    need(static_cast<std::size_t>(n));
    const std::string_view gbk = bytes_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return gbkToUtf8(gbk);
  }

 private:
  void need(std::size_t n) const {
    // Compared against the remainder instead of pos_ + n so a large n cannot overflow; pos_ never
    // passes the size, so the subtraction cannot wrap.
    if (n > bytes_.size() - pos_) throw VarnokError("工程属性文件不完整");
  }
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string encodeAttributeFile(const TPrjAttri& attri) {
  std::string out;
  // The encoder always sets the first byte to 1, so CompanyName is always written; the second byte
  // is reserved and zero.
  out += '\x01';
  out += '\x00';
  for (const auto* s : {&attri.ProjectPassword, &attri.ListLockPassword, &attri.ProjectName, &attri.DocumentLabel,
                        &attri.MachineStamp, &attri.GeneratingMark, &attri.CompanyName})
    putString(out, *s);
  return out;
}

void decodeAttributeFile(std::string_view bytes, TPrjAttri& attri) {
  Reader in(bytes);
  // Decodes into a copy and assigns only at the end, so a throw partway through leaves attri
  // untouched.
  TPrjAttri read = attri;
  const bool hasCompany = in.byte() != 0;
  // The reserved byte is read and ignored.
  in.byte();
  read.ProjectPassword = in.string();
  read.ListLockPassword = in.string();
  read.ProjectName = in.string();
  read.DocumentLabel = in.string();
  read.MachineStamp = in.string();
  read.GeneratingMark = in.string();
  if (hasCompany) read.CompanyName = in.string();
  // The pricing software is the first of the five values the machine stamp joins.
  read.PricingSoftwareCode = read.MachineStamp.substr(0, read.MachineStamp.find(';'));
  attri = std::move(read);
}

void writeAttributeFile(const fs::path& file, const TPrjAttri& attri) { writeFileIfChanged(file, encodeAttributeFile(attri)); }

bool readAttributeFile(const fs::path& file, TPrjAttri& attri) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    decodeAttributeFile(bytes, attri);
    return true;
  } catch (const VarnokError&) {
    return false;
  }
}

void writeInfoIni(const fs::path& workDir, const TPrjAttri& attri) {
  IniFile ini(workDir / "Info.ini");
  ini.writeString("Basis", "Basis", attri.Basis);
  ini.writeString("Guid", "Guid", attri.ProjectGuid);
  ini.save();
}

void readInfoIni(const fs::path& workDir, TPrjAttri& attri) {
  const IniFile ini(workDir / "Info.ini");
  // Each read passes the field's current value as the fallback argument.
  attri.Basis = ini.readString("Basis", "Basis", attri.Basis);
  attri.ProjectGuid = ini.readString("Guid", "Guid", attri.ProjectGuid);
}

}  // namespace varnok
