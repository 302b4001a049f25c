#include "package/archive_thread.h"

#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

#include "shell/safe_file.h"
#include "shell/write_journal.h"

namespace varnok {
namespace fs = std::filesystem;

TThreadCompress::TThreadCompress(TCompressData job, ArchiveEvents events)
    : job_(std::move(job)), events_(std::move(events)) {}

TThreadCompress::~TThreadCompress() { wait(); }

void TThreadCompress::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void TThreadCompress::wait() {
  if (thread_.joinable()) thread_.join();
}

std::string TThreadCompress::failureText(int mode, const std::string& reason) {
  return fmt::format("{}失败！失败原因：{} ", mode == TCompressData::Compress ? "压缩" : "解压", reason);
}

void TThreadCompress::run() noexcept {
  const int mode = job_.mode;
  const auto percent = [&](int p) {
    if (events_.percent) events_.percent(mode, p);
  };
  const auto fail = [&](const std::string& reason) {
    if (events_.failed) events_.failed(mode, failureText(mode, reason));
  };
  try {
    if (job_.mode == TCompressData::Compress) {
      ZipWriteOptions options;
      options.password = job_.password;
      const auto result = packFiles(job_.archive, job_.files, options, percent);
      if (!result.ok) return fail(result.error);
    } else {
      if (job_.target.empty()) return;
      UnpackOptions options;
      options.password = job_.password;
      const auto result = unpackArchive(job_.archive, job_.target, options, percent);
      if (!result.ok) return fail(result.error.empty() ? std::string("解压的文件数与压缩文件中的文件数不符") : result.error);
    }
    if (events_.done) events_.done(mode);
  } catch (const std::exception& e) {
    fail(e.what());
  } catch (...) {
    fail("未知错误");
  }
}

bool runDocumentArchive(const std::vector<PackItem>& files, const fs::path& target, const std::string& password,
                        const std::function<void(int)>& onPercent, std::string* failure) {
  std::error_code ec;
  fs::path backup = target;
  backup += ".bak";
  // A copy left by a run that never finished is the document that was there before it.
  if (fs::exists(backup, ec) && !fs::exists(target, ec)) {
    journalBeforeReplace(target);
    fs::rename(backup, target, ec);
  }
  const bool hadTarget = fs::exists(target, ec);
  if (hadTarget) {
    // The old document stays in place as well: the writer renames the new archive over it only
    // when it is complete, so not even a killed process leaves the name without a whole document.
    try {
      copyFileSafely(target, backup);
    } catch (const std::exception& e) {
      if (failure) *failure = TThreadCompress::failureText(TCompressData::Compress, e.what());
      return false;
    }
  }

  // The worker's reports queue up here and are handled on this thread, as a modal dialog would.
  struct Percent { int value; };
  struct Done {};
  struct Failed { std::string text; };
  using Event = std::variant<Percent, Done, Failed>;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Event> queue;
  const auto post = [&](Event e) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(e));
    ready.notify_one();
  };
  ArchiveEvents events;
  events.percent = [&](int, int p) { post(Percent{p}); };
  events.done = [&](int) { post(Done{}); };
  events.failed = [&](int, const std::string& text) { post(Failed{text}); };

  bool ok = false;
  {
    TThreadCompress worker({TCompressData::Compress, files, target, {}, password}, events);
    worker.start();
    for (bool finished = false; !finished;) {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return !queue.empty(); });
      Event e = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      if (const auto* p = std::get_if<Percent>(&e)) {
        if (onPercent) onPercent(p->value);
      } else if (std::holds_alternative<Done>(e)) {
        ok = true;
        finished = true;
      } else {
        if (failure) *failure = std::get<Failed>(e).text;
        finished = true;
      }
    }
  }
  if (hadTarget) {
    // The old document is only given up once the new one is complete.
    bool restored = true;
    if (!ok) {
      try {
        copyFileSafely(backup, target);
      } catch (const std::exception&) {
        restored = false;  // a failed restore keeps the copy for the user
      }
    }
    if (restored) removeFileJournaled(backup);
  }
  return ok;
}

}  // namespace varnok
