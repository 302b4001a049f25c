// sign-in, aptitudes, managers; set-basic-info --from-service
#include "service_commands.h"

#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <list>

#include "services/pickers.h"
#include "services/sign_in.h"
#include "services/soap_client.h"
#include "shell/errors.h"
#include "shell/text_util.h"
#include "window/basic_info_rules.h"

namespace varnok::cli {
namespace {

// The password comes from a file (or standard input), never from the command line where every
// process could read it; only its first line counts.
std::string readPassword(const std::string& file) {
  // With "-" the first line of standard input is read. A file or input with no line leaves the
  // password empty.
  std::string text;
  if (file == "-") {
    std::getline(std::cin, text);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw VarnokError(fmt::format("无法读取密码文件：{}", file));
    std::getline(in, text);
  }
  // A CR left by a CRLF file would otherwise become the password's last character.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::string signIn(const AppContext& ctx, UiPort& ui, const std::string& user, const std::string& passwordFile) {
  // The sign-in form takes its service settings from the installation folder. confirm yields the
  // user it accepted, or nothing.
  SignInForm form(readServiceSettings(ctx.folders.exeDir), ui);
  auto accepted = form.confirm(user, readPassword(passwordFile));
  if (!accepted) throw VarnokError("未能登录。");
  return *accepted;
}

// The drop-down entry as a reader sees it: the carriage-return entry has no visible text.
std::string shown(const std::string& qualification) { return qualification == kCarriageReturnEntry ? "" : qualification; }

// Joins the items with a full-width semicolon and no separator before the first. An empty list
// gives "".
std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : "；") + i;
  return s;
}

// Builds a JSON array of quoted strings. An empty list gives [].
std::string jsonList(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : ",") + jsonQuote(i);
  return "[" + s + "]";
}

// Plain output is a header line plus tab-separated rows. JSON output is one array of objects whose
// keys are the same column headings.
void printAptitudes(const QualificationPicker& picker, bool json) {
  if (!json) {
    fmt::print("序号\t资质名称\n");
    for (const auto& r : picker.rows()) fmt::print("{}\t{}\n", r.number, r.name);
    return;
  }
  std::string rows;
  for (const auto& r : picker.rows())
    rows += fmt::format("{}{{\"序号\":{},\"资质名称\":{}}}", rows.empty() ? "" : ",", r.number, jsonQuote(r.name));
  fmt::print("[{}]\n", rows);
}

void printManagers(const ManagerPicker& picker, const std::vector<std::optional<bool>>& busy, bool json) {
  // An empty busy means the platform was not asked, so the extra column and key are left out.
  // Otherwise busy[i] belongs to rows()[i], since the managers command fills it in row order.
  const bool checked = !busy.empty();
  std::string rows;
  if (!json) fmt::print("序号\t名称\t身份证号\t资质名称{}\n", checked ? "\t在建工程" : "");
  for (std::size_t i = 0; i < picker.rows().size(); ++i) {
    const auto& r = picker.rows()[i];
    if (!json) {
      fmt::print("{}\t{}\t{}\t{}{}\n", r.number, r.manager.name, r.manager.idNo, joined(r.manager.aptitudes),
                 checked ? (*busy[i] ? "\t有" : "\t无") : "");
      continue;
    }
    rows += fmt::format("{}{{\"序号\":{},\"名称\":{},\"身份证号\":{},\"资质名称\":{}{}}}", rows.empty() ? "" : ",",
                        r.number, jsonQuote(r.manager.name), jsonQuote(r.manager.idNo), jsonList(r.manager.aptitudes),
                        checked ? fmt::format(",\"在建工程\":{}", *busy[i] ? "true" : "false") : "");
  }
  if (json) fmt::print("[{}]\n", rows);
}

// The pickers answered from the options, as a user would tick and choose in the dialogs.
class CliLookups : public LookupServices {
 public:
  // Holds only references, so the options, context and UI must outlive the lookups.
  // fillBasicInfoFromService keeps them all alive for the whole call.
  CliLookups(const ServiceLookupOptions& o, const AppContext& ctx, UiPort& ui) : o_(o), ctx_(ctx), ui_(ui) {}

  // The window calls this when it needs a sign-in. Without --password-file the command fails
  // instead of prompting.
  std::optional<std::string> signIn() override {
    if (o_.passwordFile.empty()) throw VarnokError("登录需要 --password-file。");
    return cli::signIn(ctx_, ui_, o_.user, o_.passwordFile);
  }

  std::optional<Manager> pickManager(const std::string& user) override {
    // The ZJCX setting is passed here, while the managers command passes false.
    ManagerPicker picker(readServiceSettings(ctx_.folders.exeDir), ctx_.settings.ZJCX, ui_);
    if (!picker.load(user)) return std::nullopt;
    // --pick counts from 1. The default 0 gives row -1, and an out-of-range pick ticks nothing, so
    // confirm sees the picker as loaded.
    const int row = o_.pick - 1;
    if (row >= 0 && row < static_cast<int>(picker.rows().size())) {
      picker.focus(row);
      picker.tick(row, true);
      const auto& choices = picker.qualificationChoices();
      // --aptitude indexes the drop-down's choices, and the default -1 leaves it untouched.
      // Example: with 4 choices, 0 to 3 are accepted, and 5 reports that there are 3 entries.
      if (o_.aptitude >= 0 && o_.aptitude < static_cast<int>(choices.size()))
        picker.setQualification(row, choices[static_cast<std::size_t>(o_.aptitude)]);
      else if (o_.aptitude >= 0)
        throw VarnokError(fmt::format("项目经理的资质只有 {} 项（0 为空行）。", choices.size() - 1));
    }
    return picker.confirm();
  }

  std::optional<std::string> pickQualification(const std::string& user) override {
    QualificationPicker picker(readServiceSettings(ctx_.folders.exeDir), ui_);
    if (!picker.load(user)) return std::nullopt;
    // Turns the 1-based --pick into the picker's row index.
    picker.tick(o_.pick - 1, true);
    return picker.confirm();
  }

 private:
  const ServiceLookupOptions& o_;
  const AppContext& ctx_;
  UiPort& ui_;
};

// Prints "REF = content" for the basic-information row with this reference. It prints nothing when
// there is no binding, no such row or no content column.
void printRow(TfrmChild& w, const char* ref) {
  auto* binding = w.bindingOf("DataViewjbxx");
  if (!binding) return;
  const auto columns = basicInfoColumns(*binding);
  auto& grid = w.grid("DataViewjbxx");
  const int row = findRowByReference(grid, columns, ref);
  if (row >= 0 && columns.content >= 0) fmt::print("{} = {}\n", ref, shown(grid.cell(row, columns.content)));
}

const RegisterCommands kServiceCommands([](CLI::App& app, CliEnv& env) {
  auto* signInCmd = app.add_subcommand("sign-in", "sign in to the enterprise register (prints the accepted user)");
  // env.keep() hands out a string stored by env, so the option can bind to it and the callback can
  // use it after parsing.
  auto* user = &env.keep();
  auto* passwordFile = &env.keep();
  signInCmd->add_option("--user", *user, "user name")->required();
  signInCmd->add_option("--password-file", *passwordFile, "file whose first line is the password (- for stdin)")
      ->required();
  signInCmd->callback([&env, user, passwordFile] {
    // The context is read only when the command runs, after every option has been parsed.
    const AppContext ctx = env.context();
    fmt::print("{}\n", signIn(ctx, env.ui(), *user, *passwordFile));
  });

  auto* aptitudes = app.add_subcommand("aptitudes", "list the enterprise's qualifications as 获取企业资质 shows them");
  auto* aptUser = &env.keep();
  auto* aptJson = &env.keepFlag();
  aptitudes->add_option("--user", *aptUser, "signed-in user name")->required();
  aptitudes->add_flag("--json", *aptJson, "JSON output");
  aptitudes->callback([&env, aptUser, aptJson] {
    const AppContext ctx = env.context();
    QualificationPicker picker(readServiceSettings(ctx.folders.exeDir), env.ui());
    if (!picker.load(*aptUser)) throw VarnokError("未取得企业资质列表。");
    printAptitudes(picker, *aptJson);
  });

  auto* managers = app.add_subcommand("managers", "list the project managers as 获取项目经理及资质 shows them");
  auto* mgrUser = &env.keep();
  auto* mgrJson = &env.keepFlag();
  auto* mgrCheck = &env.keepFlag();
  managers->add_option("--user", *mgrUser, "signed-in user name")->required();
  managers->add_flag("--json", *mgrJson, "JSON output");
  managers->add_flag("--check-construction", *mgrCheck, "ask the public tender platform about projects under way");
  managers->callback([&env, mgrUser, mgrJson, mgrCheck] {
    const AppContext ctx = env.context();
    const auto settings = readServiceSettings(ctx.folders.exeDir);
    ManagerPicker picker(settings, false, env.ui());
    if (!picker.load(*mgrUser)) throw VarnokError("未取得项目经理列表。");
    std::vector<std::optional<bool>> busy;
    // Managers are queried one by one in row order. The first ServiceError is logged with the
    // timeout message and ends the whole command, with nothing printed.
    if (*mgrCheck) {
      for (const auto& r : picker.rows()) {
        try {
          busy.emplace_back(managerUnderConstruction(settings, r.manager.idNo));
        } catch (const ServiceError& e) {
          logServiceFailure(settings, kConnectionTimedOut, e.what());
          throw VarnokError(kConnectionTimedOut);
        }
      }
    }
    printManagers(picker, busy, *mgrJson);
  });
});

// A std::list, because each addServiceLookupOptions call returns a reference that its command
// keeps. emplace_back on a list never moves the existing entries.
std::list<ServiceLookupOptions>& lookupOptions() {
  static std::list<ServiceLookupOptions> all;
  return all;
}

}  // namespace

ServiceLookupOptions& addServiceLookupOptions(CLI::App& command) {
  auto& o = lookupOptions().emplace_back();
  // Only "aptitude" and "manager" are accepted. Leaving the option out keeps kind empty, which
  // callers read as a plain set.
  command.add_option("--from-service", o.kind, "fill from the online register instead of VALUE")
      ->check(CLI::IsMember({"aptitude", "manager"}));
  command.add_option("--pick", o.pick, "row of the picker to choose, from 1");
  command.add_option("--aptitude", o.aptitude, "manager: entry of the qualification drop-down (0: the empty entry)");
  command.add_option("--user", o.user, "user name for the sign-in");
  command.add_option("--password-file", o.passwordFile, "file whose first line is the password (- for stdin)");
  return o;
}

void fillBasicInfoFromService(TfrmChild& w, const ServiceLookupOptions& o, const AppContext& ctx, UiPort& ui) {
  // The project window offers the look-ups only in bid mode and only where NeedGetByWeb shows them.
  if (ctx.setInfo.IsTender) throw VarnokError("招标状态下不能从网上获取基本信息。");
  // Checks run in this order: mode, installation switch, user, then password. A password file is
  // needed only when the window has no signed-in user yet.
  if (!ctx.settings.NeedGetByWeb) throw VarnokError("本安装未启用网上获取（Setting.ini [Set] NeedGetByWeb）。");
  if (o.user.empty()) throw VarnokError("--from-service 需要 --user。");
  if (w.signedInUser().empty() && o.passwordFile.empty()) throw VarnokError("--from-service 需要 --password-file。");
  CliLookups lookups(o, ctx, ui);
  const bool manager = o.kind == "manager";
  // The window drives the lookups, calling back into CliLookups for the sign-in and the picker.
  // false means nothing was filled.
  const bool ok = manager ? w.getManagerFromPlatform(lookups) : w.getQualificationFromPlatform(lookups);
  if (!ok) throw VarnokError("基本信息未从服务填写。");
  // Prints the rows the lookup filled: the manager and the manager's qualification, or the
  // enterprise qualification.
  if (manager) {
    printRow(w, kManagerRef);
    printRow(w, kManagerQualificationRef);
  } else {
    printRow(w, kEnterpriseQualificationRef);
  }
}

}  // namespace varnok::cli
