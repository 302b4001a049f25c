// pack, unpack, make-setinfo, intake
#include <fmt/format.h>

#include "cli_registry.h"
#include "package/archive.h"
#include "package/setinfo.h"
#include "package/tender_intake.h"
#include "package/working_folder.h"
#include "shell/archive_passwords.h"
#include "shell/errors.h"

namespace varnok::cli {
namespace {

// Only an all-lowercase or all-uppercase extension counts, so "x.zbs" and "x.ZBS" match while
// "x.Zbs" does not and then gets no default document password.
bool isDocumentArchive(const std::filesystem::path& p) {
  const auto ext = p.extension().string();
  return ext == ".zbs" || ext == ".tbs" || ext == ".ZBS" || ext == ".TBS";
}

// Every option below writes into storage handed out by env.keep() or env.keepFlag(), and each
// callback reads its values through the captured pointers once parse has filled them for the
// chosen subcommand.
const RegisterCommands kPackageCommands([](CLI::App& app, CliEnv& env) {
  auto* pack = app.add_subcommand("pack", "pack a working folder into a project package");
  auto* dir = &env.keep();
  auto* out = &env.keep();
  pack->add_option("DIR", *dir)->required();
  pack->add_option("OUT", *out)->required();
  pack->callback([&env, dir, out] {
    const auto home = env.home();
    // Pack calls only env.home(), not env.context(), so it takes no installation lock and starts
    // no write journal; the tender/bid mode comes from the installation's setinfo, not from the
    // folder being packed.
    const bool tender = readInstallationSetInfo(home).IsTender;
    const auto result = packWorkingFolder(*dir, *out, "", tender, readSettings(home));
    if (!result.ok) throw VarnokError("压缩文件失败：" + result.error);
    // The entry count is read back by opening the archive just written, not taken from the pack
    // result.
    fmt::print("{}: {} entries\n", *out, ZipReader(*out).entries().size());
  });

  auto* unpack = app.add_subcommand("unpack", "extract a package, document or installation archive into a folder");
  auto* archive = &env.keep();
  auto* target = &env.keep();
  auto* password = &env.keep();
  unpack->add_option("ARCHIVE", *archive)->required();
  unpack->add_option("DIR", *target)->required();
  unpack->add_option("--password", *password, "password (documents and \"setinfo\" default to their password settings)");
  unpack->callback([&env, archive, target, password] {
    std::string pw = *password;
    // Password order: an explicit --password wins; otherwise a document extension takes the
    // document password; otherwise a file named exactly "setinfo" takes the setup password;
    // anything else is opened with an empty password.
    if (pw.empty() && isDocumentArchive(*archive)) pw = documentPassword(env.home());
    if (pw.empty() && std::filesystem::path(*archive).filename() == "setinfo") pw = setupPassword(env.home());
    UnpackOptions options;
    options.password = pw;
    const auto result = unpackArchive(*archive, *target, options);
    // The counts are printed before the error check, so a failed or partial extraction still
    // reports how far it got.
    fmt::print("{} of {} entries extracted\n", result.extracted, result.entries);
    // A failure that carries no error text is reported as "no files".
    if (!result.ok) throw VarnokError("解压失败：" + (result.error.empty() ? std::string("没有文件") : result.error));
  });

  auto* make = app.add_subcommand("make-setinfo", "write an installation archive \"setinfo\"");
  auto* setinfoOut = &env.keep();
  auto* mode = &env.keep();
  auto* title = &env.keep();
  auto* about = &env.keep();
  auto* picture = &env.keep();
  make->add_option("OUT", *setinfoOut)->required();
  make->add_option("--mode", *mode, "tender or bid")->required()->check(CLI::IsMember({"tender", "bid"}));
  make->add_option("--title", *title, "application title (setinfo.ini Other_1)");
  make->add_option("--about", *about, "About text, $ for a line break (setinfo.ini Other_3)");
  make->add_option("--start-jpg", *picture, "splash picture");
  make->callback([&env, setinfoOut, mode, title, about, picture] {
    SetinfoContent content;
    // The --mode check admits only "tender" and "bid", so anything other than "tender" here means
    // bid mode.
    content.tender = *mode == "tender";
    content.title = *title;
    content.about = *about;
    // An empty --start-jpg leaves startPicture as SetinfoContent default-constructs it.
    if (!picture->empty()) content.startPicture = *picture;
    makeSetinfoArchive(*setinfoOut, content, setupPassword(env.home()));
    fmt::print("{}: {} mode\n", *setinfoOut, *mode);
  });

  auto* intake = app.add_subcommand("intake", "take in a tender file as OK in the new bid project dialog does");
  auto* tender = &env.keep();
  intake->add_option("TENDERFILE", *tender)->required();
  intake->callback([&env, tender] {
    // Unlike pack and unpack, intake goes through context(), which locks the installation, sweeps
    // what an interrupted command left and opens the write journal.
    const AppContext ctx = env.context();
    ctx.folders.prepare();
    TenderIntake dialog(ctx.folders, env.ui());
    dialog.importFile(*tender);
    // The dialog's log is printed before confirm, so the reasons for a refused import are visible
    // above the error.
    for (const auto& line : dialog.log()) fmt::print("{}\n", line);
    TPrjAttri attri;
    if (!dialog.confirm(attri)) throw VarnokError("招标文件未导入");
    const auto& info = dialog.info();
    fmt::print("项目名称: {}\n项目编码: {}\n招标人: {}\nversion: {}\nidentifier: {}\n", info.projectName,
               info.projectCode, info.tenderee, info.version, info.identifier);
    const auto package = dialog.packagePath();
    fmt::print("package: {}\n", package ? package->string() : std::string());
    // The package line is printed empty before this error, so output keeps the same shape with or
    // without a package.
    if (!package) throw VarnokError("招标文件中没有工程文件");
  });
});

}  // namespace
}  // namespace varnok::cli
