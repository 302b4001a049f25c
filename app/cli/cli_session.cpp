/*
 * Keeps the command line's open project between invocations. A small ini file records the
 * project's file name and design mode, and the existence of that file is what marks a project as
 * open. resume rebuilds the window from the working folder's attribute file, its info ini and that
 * record. keep writes the window's working folder and the record back, so a command that changes
 * anything must call keep or the next invocation sees the old state. CommandProject instead works
 * on a folder or package named on the command line, in a scratch copy, and save writes that copy
 * back to the source.
 */
#include "cli_session.h"

#include <fmt/format.h>

#include "package/attribute_file.h"
#include "package/working_folder.h"
#include "shell/dialog_rules.h"
#include "shell/errors.h"
#include "shell/folders.h"
#include "shell/ini_file.h"
#include "shell/numbers.h"
#include "shell/text_util.h"
#include "window/machine_identity.h"

namespace varnok::cli {
namespace {

namespace fs = std::filesystem;

// Beside the working folder: the project's current file name and whether design mode is on.
constexpr const char* kSessionFile = "varnok-cli-session.ini";
// Both keys, FileName and DesignMode, sit under this one section, and keep and resume must agree
// on it.
constexpr const char* kSessionSection = "Session";

// The file lives in projectDir, beside the working folder rather than inside it.
fs::path sessionFile(const AppContext& ctx) { return ctx.folders.projectDir / kSessionFile; }

}  // namespace

// A project counts as open exactly when this file exists as a regular file. Because the error_code
// overload does not throw, a failed check reads as not open.
bool sessionOpen(const AppContext& ctx) {
  std::error_code ec;
  return fs::is_regular_file(sessionFile(ctx), ec);
}

// Throws while the session file exists. It neither reads nor removes the file.
void refuseSecondProject(const AppContext& ctx) {
  if (sessionOpen(ctx)) throw VarnokError("只能对一个工程进行操作！");
}

// The lambda captures ui by reference, so the returned hooks must not outlive it. With no name, or
// a name that acceptSubProjectName rejects, the hook returns nullopt; otherwise it returns the
// trimmed name.
SessionHooks cliHooks(UiPort& ui, std::optional<std::string> subProjectName) {
  SessionHooks h;
  h.askSubProjectName = [&ui, subProjectName](const std::string&) -> std::optional<std::string> {
    if (!subProjectName || !acceptSubProjectName(*subProjectName, ui)) return std::nullopt;
    return trimmedText(*subProjectName);
  };
  // Machine identity sources come from the real system even on the command line.
  h.machineSources = systemMachineSources();
  return h;
}

// Order matters: the window first writes its state into the working folder, then the record that
// resume reads back is written.
void keep(TfrmChild& w, AppContext& ctx) {
  w.writeWorkingFolder();
  IniFile session(sessionFile(ctx));
  session.writeString(kSessionSection, "FileName", w.fileName());
  session.writeBool(kSessionSection, "DesignMode", w.editMode().design);
  session.save();
}

// A null result from TfrmChild::open becomes a VarnokError, so callers can dereference the
// returned pointer without checking it.
std::unique_ptr<TfrmChild> openWindow(AppContext& ctx, UiPort& ui, const TPrjAttri& attri, const std::string& fileName,
                                      bool designMode, SessionHooks hooks) {
  auto w = TfrmChild::open(ctx, ui, {attri, fileName, false}, designMode, {}, std::move(hooks));
  if (!w) throw VarnokError("工程窗口未能打开。");
  return w;
}

// Needs both the session file and a readable attribute file in workDir; the info ini then adds to
// the attributes. Missing session keys fall back to the project name as file name and to design
// mode off.
std::unique_ptr<TfrmChild> resume(AppContext& ctx, UiPort& ui, SessionHooks hooks) {
  if (!sessionOpen(ctx)) throw VarnokError("没有打开的工程：请先用 new 或 open。");
  TPrjAttri attri;
  if (!readAttributeFile(ctx.folders.workDir / kAttributeFileName, attri))
    throw VarnokError("工程属性文件 ATemp.arr 无法读取。");
  readInfoIni(ctx.folders.workDir, attri);
  const IniFile session(sessionFile(ctx));
  return openWindow(ctx, ui, attri, session.readString(kSessionSection, "FileName", attri.ProjectName),
                    session.readBool(kSessionSection, "DesignMode", false), std::move(hooks));
}

// Accepts only integers from 1 up: "0", "-2" and "abc" throw, while "3" returns 3. The upper bound
// is checked against the window later, by subProjectNode.
int subProjectNumber(const std::string& text) {
  const auto n = tryParseInt(text);
  if (!n || *n < 1) throw VarnokError(fmt::format("单项工程序号 {} 无效。", text));
  return *n;
}

// Converts the 1-based number to the tree's 0-based index, so 2 asks for index 1. A missing node
// throws with the number as the user gave it.
NavNode& subProjectNode(TfrmChild& w, int number) {
  auto* node = w.tree().subProjectNode(number - 1);
  if (!node) throw VarnokError(fmt::format("没有第 {} 个单项工程。", number));
  return *node;
}

// The mode changes only when --tender or --bid is given. tender sets IsTender true, bid alone sets
// it false, and with both, tender wins.
CommandProject::CommandProject(const AppContext& context, const std::string& project, bool tender, bool bid,
                               UiPort& ui)
    : ctx(context) {
  if (tender || bid) ctx.setInfo.IsTender = tender;
  // An empty project argument means the installation's open project, with no scratch copy; save
  // then goes through keep.
  if (project.empty()) {
    window = resume(ctx, ui, cliHooks(ui));
    return;
  }
  source = fs::absolute(project);
  std::error_code ec;
  sourceIsFolder = fs::is_directory(source, ec);
  // The error_code overloads make a path that cannot be checked look missing instead of throwing.
  if (!sourceIsFolder && !fs::is_regular_file(source, ec)) throw VarnokError(fmt::format("文件 {} 不存在。", source.string()));
  scratch.emplace();
  // ctx is this object's own copy, so pointing projectDir and workDir into the scratch folder
  // keeps the window away from the installation's folders.
  ctx.folders.projectDir = scratch->path();
  ctx.folders.workDir = scratch->path() / "Temp";
  if (sourceIsFolder) {
    if (!copyFolderTree(source, ctx.folders.workDir))
      throw VarnokError(fmt::format("无法复制工程文件夹 {}。", source.string()));
  } else if (std::string error; !unpackPackage(source, ctx.folders.workDir, "", &error)) {
    // unpackPackage reports its reason through the error string, which is added to the message.
    throw VarnokError(fmt::format("无法打开工程文件 {}：{}", source.string(), error));
  }
  TPrjAttri attri;
  // The stem is set as the project name before the attribute file is read, and unlike resume, a
  // failed read is not an error here.
  attri.ProjectName = source.stem().string();
  readAttributeFile(ctx.folders.workDir / kAttributeFileName, attri);
  readInfoIni(ctx.folders.workDir, attri);
  // Opens with design mode off, under the source's stem as its file name.
  window = openWindow(ctx, ui, attri, source.stem().string(), false, cliHooks(ui));
}

// number is 1-based; a number out of range throws before focus changes.
void CommandProject::select(int number) { window->focusNode(&subProjectNode(*window, number)); }

// Without a scratch copy, the open project is kept in the installation's working folder and
// session record.
void CommandProject::save() {
  if (!scratch) {
    keep(*window, ctx);
    return;
  }
  // The window must write its state before the working folder is copied or packed, or the source
  // would receive the earlier files.
  window->writeWorkingFolder();
  if (sourceIsFolder) {
    // The source folder is overwritten file by file; files absent from the copy are not deleted
    // from the source.
    fs::copy(ctx.folders.workDir, source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return;
  }
  // A package source is repacked in place with the context's tender mode and settings, and a
  // failed pack throws with the packer's error.
  const auto packed = packWorkingFolder(ctx.folders.workDir, source, "", ctx.setInfo.IsTender, ctx.settings);
  if (!packed.ok) throw VarnokError("压缩文件失败：" + packed.error);
}

}  // namespace varnok::cli
