/*
 * Formats one timestamped log line, converts it to GBK and appends it to Log.txt in the given
 * folder. Any failure to open, write, flush or close raises VarnokError.
 */
#include "shell/log.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "shell/encoding.h"
#include "shell/errors.h"

namespace varnok {

void appendLog(const std::filesystem::path& exeDir, std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  appendLog(exeDir, message, local);
}

void appendLog(const std::filesystem::path& exeDir, std::string_view message, const std::tm& t) {
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::string line = fmt::format("{:04}{:02}{:02} {:02}:{:02}:{:02}  : ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                 t.tm_hour, t.tm_min, t.tm_sec);
  line += message;
  line += "\r\n";
  std::string bytes = utf8ToGbk(line);

  auto path = exeDir / "Log.txt";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
  if (!file) throw VarnokError(fmt::format("无法写入日志文件 {}: {}", path.string(), std::strerror(errno)));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  ok = std::fflush(file.get()) == 0 && ok;
  // errno is captured before fclose can change it, and a close error replaces it only if the write
  // succeeded. release() stops the unique_ptr from closing the file a second time.
  int error = errno;
  if (std::fclose(file.release()) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) throw VarnokError(fmt::format("无法写入日志文件 {}: {}", path.string(), std::strerror(error)));
}

}  // namespace varnok
