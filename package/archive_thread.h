#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "package/archive.h"

namespace varnok {

// One job of the archive worker.
struct TCompressData {
  enum Mode { Compress = 1, Extract = 2 };
  Mode mode = Compress;
  std::vector<PackItem> files;      // compress: what goes in
  std::filesystem::path archive;
  std::filesystem::path target;     // extract: where to; nothing happens when empty
  std::string password;
};

// What the worker reports; called on the worker's own thread, one at a time, so a window must
// hand them over to its own thread (the GUI turns them into queued signals).
struct ArchiveEvents {
  std::function<void(int mode, int percent)> percent;      // percent of the current file
  std::function<void(int mode)> done;
  std::function<void(int mode, const std::string& text)> failed;  // "%s失败！失败原因：%s "
};

// Compresses or extracts on its own thread. Nothing escapes the thread: every failure becomes a
// `failed` report.
class TThreadCompress {
 public:
  TThreadCompress(TCompressData job, ArchiveEvents events);
  ~TThreadCompress();  // waits for the job
  TThreadCompress(const TThreadCompress&) = delete;
  TThreadCompress& operator=(const TThreadCompress&) = delete;

  void start();
  void wait();

  // The failure text as the worker reports it.
  static std::string failureText(int mode, const std::string& reason);

 private:
  void run() noexcept;
  TCompressData job_;
  ArchiveEvents events_;
  std::thread thread_;
};

// The document archive dialog's work: the target's old content is kept as target + ".bak" until
// the new archive is complete, restored when it is not, and removed when it is; the target itself
// is only ever replaced whole by the finished archive. Percent reports
// arrive on the calling thread. True when the worker reported completion.
inline constexpr const char* kDocumentArchiveCaption = "生成投标文件";
inline constexpr const char* kDocumentArchiveLabel = "正在生成投标文件，请稍等...";
bool runDocumentArchive(const std::vector<PackItem>& files, const std::filesystem::path& target,
                        const std::string& password, const std::function<void(int percent)>& onPercent = {},
                        std::string* failure = nullptr);

}  // namespace varnok
