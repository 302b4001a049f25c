/*
 * Holds the state of the disc-burning dialog. show() runs the normative checks (mode 1) and, in
 * bid mode, the calculation checks (mode 0) to decide whether burning is allowed. addChosenFile
 * keeps exactly one accepted file in CDFiles. burn() goes through beginBurn, then the burn service
 * with message and progress callbacks, then endBurn. Progress runs 0, 25 once the job is built,
 * 30–100 while sectors are written, and 100 at the end.
 */
#include "window/burn_dialog.h"

#include "calc/calculator.h"
#include "checks/check_manager.h"
#include "shell/folders.h"
#include "window/project_session.h"

namespace varnok {
namespace fs = std::filesystem;

TfrmCD::TfrmCD(AppContext& context, UiPort& ui, TfrmChild& window, BurnServices services)
    : ctx_(context), ui_(ui), window_(window), services_(std::move(services)) {}

fs::path TfrmCD::burnFolder() const { return ctx_.folders.projectDir / "CDFiles"; }

void TfrmCD::addLog(const std::string& line) { log_.push_back(line); }

// The burner's message event: logged, a lost writable address also a warning.
void TfrmCD::message(const std::string& text) {
  // Besides warning, this sets exitCaption_ to "关闭", which later keeps endBurn from reporting
  // success.
  if (text == ">>> ERROR GETTING NEXT WRITABLE ADDRESS") {
    ui_.warn("无法写入文件！", "提示");
    exitCaption_ = "关闭";
    return;
  }
  addLog("刻录进度>>>" + text);
}

std::optional<int> TfrmCD::runChecks(int mode) {
  const auto progress = [this](int position, int maximum) {
    // Position 3 of 12 gives 25; a zero maximum gives 0.
    progress_ = maximum > 0 ? position * 100 / maximum : 0;
  };
  if (services_.checks) return services_.checks(mode, progress);
  auto calculator = TCalculatorManger::withStandardModules();
  TCheckManger manager(ctx_.folders.exeDir, ctx_.folders.workDir, ctx_.setInfo.IsTender, ui_, *calculator);
  const auto list = subProjectListOf(window_.subProjects());
  const bool ran = manager.Run(mode, &window_.projectXml().basicInfo(),
                               [&](int p, int m, const std::string&) { progress(p, m); }, &window_, 0, list);
  // Null when the check run itself failed; otherwise the number of results, where 0 means no
  // errors.
  if (!ran) return std::nullopt;
  return static_cast<int>(manager.Results().size());
}

void TfrmCD::show() {
  // Without a recorders service the result is an engaged, empty list, so no failure message
  // appears.
  const auto recorders = services_.recorders ? services_.recorders() : std::vector<std::string>{};
  // The dialog still opens: an image file can be typed in as the recorder.
  if (!recorders) ui_.info("刻录机初始化失败！", "提示");
  recorders_ = recorders.value_or(std::vector<std::string>{});
  if (!recorders_.empty()) selected_ = recorders_.front();
  addLog("开始错误检查.....");
  allowed_ = true;
  const auto normative = runChecks(1);
  if (!normative) {
    addLog("检查异常，刻录终止.....");
    allowed_ = false;
  } else {
    addLog(*normative == 0 ? "规范性检查没有发现错误....." : "发现规范性错误，请注意修正.....");
  }
  // Normative errors only warn, while calculation errors block burning; calculation checks run
  // only in bid mode after the normative run succeeded.
  if (!ctx_.setInfo.IsTender && allowed_) {
    const auto calculation = runChecks(0);
    if (!calculation) {
      addLog("检查异常，刻录终止.....");
      allowed_ = false;
    } else if (*calculation == 0) {
      addLog("计算性检查没有发现错误.....");
    } else {
      addLog("发现计算性性错误，请修正后再进行刻录.....");
      allowed_ = false;
    }
  }
  progress_ = 100;
  burnEnabled_ = allowed_;
}

void TfrmCD::selectRecorder(const std::string& name) {
  selected_ = name;
  // Picking a recorder sets burnEnabled_ without consulting allowed_.
  burnEnabled_ = true;
}

void TfrmCD::addFile() {
  const fs::path folder = ctx_.setInfo.IsTender ? ctx_.folders.tenderFilesDir : ctx_.folders.bidFilesDir;
  const std::string chosen = ui_.chooseOpenFile("选择刻录文件", "*.SL*|*.SL*", folder.string());
  if (!chosen.empty()) addChosenFile(chosen);
}

void TfrmCD::addChosenFile(const fs::path& file) {
  const fs::path folder = burnFolder();
  // The folder is emptied first, so only the latest chosen file is burned.
  clearFolder(folder);
  fs::create_directories(folder);
  const fs::path target = folder / file.filename();
  const std::string label = window_.attributes().DocumentLabel;
  const std::string text = target.string();
  // Accepted when the target path contains "[招标文件]" or the window's non-empty DocumentLabel; with
  // an empty label, only tender files pass.
  const bool accepted = text.find("[招标文件]") != std::string::npos ||
                        (!label.empty() && text.find(label) != std::string::npos);
  std::error_code ec;
  if (accepted && fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec)) {
    addLog("添加文件:【" + file.string() + "】   成功....");
    return;
  }
  addLog("添加文件:【" + file.string() + "】   失败....\n请确认该文件是否为标书文件，然后重新选择....");
}

std::string TfrmCD::volumeLabel() const {
  const auto& a = window_.attributes();
  // Tender mode uses the project name; bid mode uses the bidder name followed by the document
  // label.
  return jolietLabel(ctx_.setInfo.IsTender ? a.ProjectName : window_.GetBidderName() + a.DocumentLabel);
}

void TfrmCD::burn() {
  const auto job = beginBurn();
  if (!job) return;
  BurnEvents events;
  events.message = [this](const std::string& m) { burnMessage(m); };
  events.progress = [this](int sectors, int total) { burnProgress(sectors, total); };
  BurnResult result;
  try {
    result = services_.burn(*job, events);
  } catch (const std::exception& e) {
    // An exception becomes a WriteError carrying its text, so endBurn still runs and re-enables
    // the buttons.
    result = {BurnOutcome::WriteError, e.what()};
  }
  endBurn(result);
}

std::optional<BurnJob> TfrmCD::beginBurn() {
  // Stops a second burn from starting while one runs.
  if (burning_) return std::nullopt;
  if (selected_.empty()) {
    addLog("刻录进度>>>>>> 请选择刻录机！");
    ui_.warn("请选择刻录机！", "提示");
    return std::nullopt;
  }
  burning_ = true;
  addEnabled_ = exitEnabled_ = false;
  progress_ = 0;
  addLog("开始刻录.....");
  addLog("正在进行刻录基本设置.....");
  addLog("设定写入速度为：Max");
  const std::string label = volumeLabel();
  addLog("写入光盘名称:" + label);
  addLog("正在添加文件.....");
  BurnJob job{selected_, label, {}};
  std::error_code ec;
  // Non-regular entries are skipped, and an iteration error ends the listing without a message.
  for (fs::directory_iterator it(burnFolder(), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) job.files.push_back(it->path());
  progress_ = 25;
  return job;
}

void TfrmCD::burnProgress(int sectors, int total) {
  // Maps written sectors onto 30–100: 500 of 1000 gives 65. Progress stays at 25 until the first
  // callback.
  if (total > 0) progress_ = 30 + 70 * sectors / total;
}

void TfrmCD::endBurn(const BurnResult& result) {
  // Reset before the outcome is examined, so every outcome re-enables add and exit.
  burning_ = false;
  addEnabled_ = exitEnabled_ = true;
  switch (result.outcome) {
    case BurnOutcome::DriveNotReady:
      message(">>> 请插入光盘！");
      ui_.warn("请插入光盘！", "提示");
      return;
    case BurnOutcome::NoMoreSessions:
      ui_.warn("刻录不成功：光盘不能追加文件", "警告");
      return;
    case BurnOutcome::NothingToBurn:
      message("未发现刻录文件");
      return;
    case BurnOutcome::WriteError:
      if (!result.error.empty()) message(result.error);
      // Routed through message, which warns and sets exitCaption_ to "关闭".
      message(">>> ERROR GETTING NEXT WRITABLE ADDRESS");
      return;
    case BurnOutcome::Written:
      break;
  }
  progress_ = 100;
  // A write error reported during the burn leaves "关闭" and ok_ false even when the outcome is
  // Written.
  if (exitCaption_ != "关闭") {
    exitCaption_ = "完成！";
    ok_ = true;
  }
  // The burn folder is emptied only after a successful write.
  clearFolder(burnFolder());
  addLog("刻录完成.....");
}

}  // namespace varnok
