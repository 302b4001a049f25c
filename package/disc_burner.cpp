#include "package/disc_burner.h"

#include <stdint.h>  // before libisofs.h, which does not include it itself

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>
#include <libisoburn/libisoburn.h>
#include <unistd.h>

#include <fmt/format.h>

#include <mutex>

namespace varnok {
namespace fs = std::filesystem;
namespace {

// The libraries keep global state: one user at a time, initialised once per use.
std::mutex& libraryMutex() {
  static std::mutex m;
  return m;
}

class Libraries {
 public:
  Libraries() {
    char msg[1024] = {0};
    ok_ = isoburn_initialize(msg, 0) == 1;
    if (!ok_) {
      error_ = msg;
      return;
    }
    iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
    burn::burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>("varnok : "));
  }
  ~Libraries() {
    if (ok_) isoburn_finish();
  }
  Libraries(const Libraries&) = delete;
  Libraries& operator=(const Libraries&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

// Every queued message of the libraries goes to the log; the last serious one is kept.
void drainMessages(const BurnEvents& events, std::string* lastError) {
  int code = 0, errnoValue = 0;
  char text[BURN_MSGS_MESSAGE_LEN] = {0};
  char severity[80] = {0};
  while (burn::burn_msgs_obtain(const_cast<char*>("ALL"), &code, text, &errnoValue, severity) > 0) {
    const std::string line = fmt::format("{} : {}", severity, text);
    if (events.message) events.message(line);
    if (lastError && (std::string(severity) == "FAILURE" || std::string(severity) == "SORRY" ||
                      std::string(severity) == "FATAL"))
      *lastError = text;
  }
}

// libburn declares its types in namespace burn for C++ while libisoburn names them globally;
// both are the same C structures, so pointers pass between the two spellings.
template <typename To, typename From>
To* as(From* p) {
  return reinterpret_cast<To*>(p);
}

struct Drive {
  ::burn_drive_info* info = nullptr;
  ::burn_drive* drive = nullptr;
  ~Drive() {
    if (drive) isoburn_drive_release(drive, 0);
    if (info) burn::burn_drive_info_free(as<burn::burn_drive_info>(info));
  }
};

}  // namespace

std::optional<std::vector<std::string>> recorderNames() {
  std::lock_guard lock(libraryMutex());
  Libraries libs;
  if (!libs.ok()) return std::nullopt;
  std::vector<std::string> out;
  burn::burn_drive_info* list = nullptr;
  unsigned int count = 0;
  // The scan runs in a thread of the library and must be asked again until it is finished;
  // leaving early let it run on into the next burn, which then wrote nothing and said it had.
  int scanned = 0;
  while ((scanned = burn::burn_drive_scan(&list, &count)) == 0) ::usleep(10000);
  if (scanned < 0) return std::nullopt;
  for (unsigned int i = 0; i < count; ++i) {
    char adr[BURN_DRIVE_ADR_LEN] = {0};
    if (burn::burn_drive_get_adr(&list[i], adr) > 0) out.emplace_back(adr);
    // A scanned drive stays locked until it is given up; the burn acquires it again by name.
    burn::burn_drive_info_forget(&list[i], 0);
  }
  burn::burn_drive_info_free(list);
  return out;
}

std::string jolietLabel(const std::string& utf8) {
  // Count code points; UTF-16 needs two units for characters beyond the basic plane.
  std::string out;
  int units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const int need = len == 4 ? 2 : 1;
    if (units + need > 16 || i + len > utf8.size()) break;
    out.append(utf8, i, len);
    units += need;
    i += len;
  }
  return out;
}

BurnResult burnSession(const BurnJob& job, const BurnEvents& events) {
  std::lock_guard lock(libraryMutex());
  BurnResult result;
  const auto say = [&](const std::string& text) {
    if (events.message) events.message(text);
  };
  Libraries libs;
  if (!libs.ok()) {
    result.error = libs.error();
    return result;
  }
  std::string lastError;
  Drive d;
  std::string address = job.device;
  if (isoburn_drive_aquire(&d.info, address.data(), 1) <= 0 || !d.info) {
    drainMessages(events, &lastError);
    result.outcome = BurnOutcome::DriveNotReady;
    result.error = lastError;
    return result;
  }
  d.drive = as<::burn_drive>(as<burn::burn_drive_info>(d.info)[0].drive);
  burn::burn_drive* bd = as<burn::burn_drive>(d.drive);
  const burn::burn_disc_status status = isoburn_disc_get_status(d.drive);
  if (status != burn::BURN_DISC_BLANK && status != burn::BURN_DISC_APPENDABLE) {
    drainMessages(events, &lastError);
    result.outcome = status == burn::BURN_DISC_EMPTY ? BurnOutcome::DriveNotReady : BurnOutcome::NoMoreSessions;
    return result;
  }

  isoburn_read_opts* ropts = nullptr;
  isoburn_ropt_new(&ropts, 0);
  isoburn_ropt_set_extensions(ropts, isoburn_ropt_noiso1999);
  IsoImage* image = nullptr;
  const int read = isoburn_read_image(d.drive, ropts, &image);
  isoburn_ropt_destroy(&ropts, 0);
  if (read <= 0 || !image) {
    drainMessages(events, &lastError);
    result.error = lastError.empty() ? "无法读取光盘上已有的内容" : lastError;
    return result;
  }
  struct ImageRef {
    IsoImage* image;
    ~ImageRef() { iso_image_unref(image); }
  } imageRef{image};

  std::string label = jolietLabel(job.volumeLabel);
  iso_image_set_volume_id(image, label.c_str());
  iso_image_set_application_id(image, "VARNOK");
  IsoDir* root = iso_image_get_root(image);
  int added = 0;
  for (const auto& file : job.files) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    const std::string name = file.filename().string();
    // A file of the same name from an earlier session is replaced by the new one.
    IsoNode* old = nullptr;
    if (iso_dir_get_node(root, name.c_str(), &old) == 1 && old) iso_node_remove(old);
    IsoNode* node = nullptr;
    const int r = iso_tree_add_new_node(image, root, name.c_str(), file.c_str(), &node);
    if (r < 0) {
      result.error = fmt::format("{}：{}", name, iso_error_to_msg(r));
      drainMessages(events, nullptr);
      return result;
    }
    ++added;
  }
  say("添加文件！");
  if (added == 0) {
    result.outcome = BurnOutcome::NothingToBurn;
    return result;
  }

  isoburn_imgen_opts* opts = nullptr;
  isoburn_igopt_new(&opts, 0);
  isoburn_igopt_set_extensions(opts, isoburn_igopt_rockridge | isoburn_igopt_joliet);
  isoburn_igopt_set_relaxed(opts, isoburn_igopt_allow_deep_paths);
  ::burn_disc* disc = nullptr;
  const int prepared = isoburn_prepare_disc(d.drive, &disc, opts);
  isoburn_igopt_destroy(&opts, 0);
  if (prepared <= 0 || !disc) {
    drainMessages(events, &lastError);
    result.error = lastError.empty() ? "无法准备光盘映像" : lastError;
    return result;
  }

  burn::burn_write_opts* wopts = burn::burn_write_opts_new(bd);
  burn::burn_write_opts_set_perform_opc(wopts, 1);
  burn::burn_write_opts_set_underrun_proof(wopts, 1);
  burn::burn_write_opts_set_simulate(wopts, 0);
  burn::burn_write_opts_set_multi(wopts, 1);  // not finalised: later burns add sessions
  char reasons[BURN_REASONS_LEN] = {0};
  burn::burn_write_opts_auto_write_type(wopts, as<burn::burn_disc>(disc), reasons, 0);
  burn::burn_drive_set_speed(bd, 0, 0);  // the drive's maximum
  isoburn_disc_write(as<::burn_write_opts>(wopts), disc);
  burn::burn_write_opts_free(wopts);

  burn::burn_progress progress{};
  while (burn::burn_drive_get_status(bd, &progress) == burn::BURN_DRIVE_SPAWNING) ::usleep(10000);
  bool closing = false;
  for (;;) {
    const burn::burn_drive_status s = burn::burn_drive_get_status(bd, &progress);
    if (s == burn::BURN_DRIVE_IDLE) break;
    if (!closing && (s == burn::BURN_DRIVE_CLOSING_TRACK || s == burn::BURN_DRIVE_CLOSING_SESSION)) {
      closing = true;
      say("寻找磁道！");
    }
    if (events.progress && progress.sectors > 0) events.progress(progress.sector, progress.sectors);
    drainMessages(events, &lastError);
    ::usleep(50000);
  }
  const bool wroteWell = burn::burn_drive_wrote_well(bd) == 1;
  burn::burn_disc_free(as<burn::burn_disc>(disc));
  if (wroteWell && isoburn_activate_session(d.drive) > 0) {
    if (events.progress) events.progress(1, 1);
    drainMessages(events, nullptr);
    result.outcome = BurnOutcome::Written;
    return result;
  }
  drainMessages(events, &lastError);
  result.outcome = BurnOutcome::WriteError;
  result.error = lastError.empty() ? "写入失败" : lastError;
  return result;
}

}  // namespace varnok
