/*
 * Holds the checks and text for the project-attribute, sub-project, version and about dialogs,
 * kept apart from the widgets. Field checks return the first problem, with the field to focus, in
 * a fixed order. Accepted fields are then trimmed and written into TPrjAttri. Version records are
 * read from Version.ini and compared part by part to choose the version dialog's wording.
 */
#include "shell/dialog_rules.h"

#include <fmt/format.h>

#include "shell/encoding.h"
#include "shell/ini_file.h"
#include "shell/numbers.h"
#include "shell/text_util.h"

namespace varnok {
namespace {

// Always returns at least one part: "" gives {""}, and "a..b" gives {"a", "", "b"}. aboutBoxText
// relies on this when it calls back().
std::vector<std::string> splitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// One password pair: the first field empty, the repeat empty, or the two different.
std::optional<std::string> passwordPairProblem(std::string_view label, const std::string& first,
                                               const std::string& repeat) {
  // Emptiness is judged after trimming, but the comparison with the repeat uses the untrimmed
  // texts.
  if (trimmedText(first).empty()) return fmt::format("请输入{}", label);
  if (trimmedText(repeat).empty()) return fmt::format("再次请输入{}", label);
  if (first != repeat) return fmt::format("{}两次输入不一致！", label);
  return std::nullopt;
}

// The first character code page 936 cannot hold: stored, it would become "?", which no file name
// may carry.
std::optional<std::string> firstCharacterOutsideGbk(std::string_view utf8) {
  std::string gbk;
  // The whole text is converted first; the per-character search runs only when that fails.
  if (tryUtf8ToGbk(utf8, gbk)) return std::nullopt;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The length comes from the lead byte. For example, "中" (E4 B8 AD) is taken as 3 bytes and a
    // stray continuation byte as 1. The last character is clipped to the bytes that remain.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    const auto character = utf8.substr(i, std::min(length, utf8.size() - i));
    if (!tryUtf8ToGbk(character, gbk)) return std::string(character);
    i += character.size();
  }
  return std::nullopt;
}

std::string outsideGbkMessage(std::string_view label, const std::string& character) {
  return fmt::format("{}中的字符“{}”无法保存（GBK编码中没有此字符），请换用其他字符！", label, character);
}

}  // namespace

std::string trimmedText(std::string_view text) { return std::string(trimmed(text)); }

ProjectAttrFields projectAttrFields(ProjectAttrMode mode, const TPrjAttri& attri) {
  // Only Edit pre-fills the fields. The stored passwords fill both the field and its repeat, so an
  // unchanged pair passes the match check.
  if (mode != ProjectAttrMode::Edit) return {};
  return {attri.ProjectName,     attri.CompanyName,      attri.ProjectPassword,
          attri.ProjectPassword, attri.ListLockPassword, attri.ListLockPassword};
}

std::optional<FieldProblem> checkProjectAttrFields(const ProjectAttrFields& f) {
  const bool noName = trimmedText(f.name).empty();
  // An empty name is reported before an empty unit, so the name is focused first when both are
  // missing.
  if (noName || trimmedText(f.unit).empty()) {
    if (noName) return FieldProblem{"请填写【工程名称】信息！", ProjectAttrField::Name};
    return FieldProblem{"请填写【建设单位】信息！", ProjectAttrField::Unit};
  }
  // The name becomes the file name of saves and documents.
  if (f.name.find_first_of("\\/\":?<>*|[]") != std::string::npos)
    return FieldProblem{"工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]", ProjectAttrField::Name};
  // This check comes after the special-character check, so a name failing both gets the
  // special-character message.
  if (const auto character = firstCharacterOutsideGbk(f.name))
    return FieldProblem{outsideGbkMessage("工程名称", *character), ProjectAttrField::Name};
  if (auto m = passwordPairProblem("工程密码", f.password, f.rePassword))
    return FieldProblem{*m, ProjectAttrField::Password};
  if (auto m = passwordPairProblem("清单锁定密码", f.lockPassword, f.reLockPassword))
    return FieldProblem{*m, ProjectAttrField::LockPassword};
  return std::nullopt;
}

void applyProjectAttrFields(const ProjectAttrFields& f, TPrjAttri& attri) {
  attri.ProjectName = trimmedText(f.name);
  attri.CompanyName = trimmedText(f.unit);
  // A password containing '*' leaves the stored one unchanged, while a password with no '*'
  // replaces it after trimming.
  if (f.password.find('*') == std::string::npos) attri.ProjectPassword = trimmedText(f.password);
  if (f.lockPassword.find('*') == std::string::npos) attri.ListLockPassword = trimmedText(f.lockPassword);
  attri.Basis = "2018";
}

// Returns the field to focus when a check fails, after telling the user why; on success the fields
// are written into attri and nothing is returned.
std::optional<ProjectAttrField> confirmProjectAttributes(const ProjectAttrFields& fields, TPrjAttri& attri,
                                                         UiPort& ui) {
  if (auto problem = checkProjectAttrFields(fields)) {
    ui.info(problem->message);
    return problem->focus;
  }
  applyProjectAttrFields(fields, attri);
  return std::nullopt;
}

bool acceptSubProjectName(std::string_view text, UiPort& ui) {
  if (trimmedText(text).empty()) {
    ui.info("单项工程名称不能为空！");
    return false;
  }
  if (const auto character = firstCharacterOutsideGbk(text)) {
    ui.info(outsideGbkMessage("单项工程名称", *character));
    return false;
  }
  return true;
}

VersionRecord readVersionRecord(const std::filesystem::path& folder) {
  const IniFile ini(folder / "Version.ini");
  VersionRecord r;
  // VersionNo and URL fall back to built-in defaults; AreaName has none and may be empty.
  r.versionNo = ini.readString("SoftVersion", "VersionNo", kDefaultVersionNo);
  r.url = ini.readString("Update", "URL", kDefaultUpdateUrl);
  r.areaName = ini.readString("SoftVersion", "AreaName");
  return r;
}

VersionMatch compareVersions(const VersionRecord& program, const VersionRecord& package) {
  const auto mine = splitAt(program.versionNo, '.');
  const auto theirs = splitAt(package.versionNo, '.');
  // Fewer than four dot-separated parts on either side counts as Incompatible.
  if (mine.size() < 4 || theirs.size() < 4) return VersionMatch::Incompatible;
  for (std::size_t i = 0; i < 3; ++i)
    if (mine[i] != theirs[i]) return VersionMatch::Incompatible;
  const auto build = [](const std::string& part) { return tryParseInt(part).value_or(0); };
  return build(mine[3]) < build(theirs[3]) ? VersionMatch::Compatible : VersionMatch::Same;
}

VersionDialogText versionDialogText(const VersionRecord& program, const VersionRecord& package, VersionMatch match) {
  VersionDialogText t;
  t.programVersion = program.versionNo;
  t.programArea = program.areaName;
  t.packageVersion = package.versionNo;
  t.packageArea = package.areaName;
  // Same and Compatible get the same link wording; only Incompatible differs.
  t.link = match == VersionMatch::Incompatible ? "主程序版本与文件版本不一致，请下载相应的程序打开此文件"
                                               : "当前版本不一致,但可以兼容使用，建议更新";
  t.linkUrl = program.url;
  return t;
}

AboutBoxText aboutBoxText(const std::string& appTitle, const std::string& aboutText,
                          const std::optional<std::array<int, 4>>& fileVersion) {
  AboutBoxText a;
  a.title = appTitle;
  // "$" ends a line as a line break does: a final "$" adds no empty line.
  auto lines = splitAt(aboutText, '$');
  // For example, "a$b$c$" splits into {"a", "b", "c", ""}, and dropping the empty last part leaves
  // three lines.
  if (lines.back().empty()) lines.pop_back();
  // The about lines are filled only when there are exactly three parts; any other count leaves
  // them empty.
  if (lines.size() == 3)
    for (auto& l : lines) a.lines.push_back(trimmedText(l));
  // A missing file version is shown as 0.0.0.0.
  const auto v = fileVersion.value_or(std::array<int, 4>{0, 0, 0, 0});
  a.version = fmt::format("版本： {}.{}.{}.{}", v[0], v[1], v[2], v[3]);
  return a;
}

}  // namespace varnok
