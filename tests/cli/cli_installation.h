#pragma once
// An installation folder of one mode for driving varnok-cli, with the exchange library from the
// build, and the interface files the pricing software delivers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "package/tender_file.h"
#include "package/tender_support.h"
#include "shell/folders.h"
#include "shell/ini_file.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace varnok::test {

class Installation {
 public:
  explicit Installation(const char* mode) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(copyFolderTree(fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default",
                               home_.path()));
    ok(std::string("make-setinfo '") + (home_ / "setinfo").string() + "' --mode " + mode);
    // The delivered interface files are for this area.
    IniFile config(home_ / "Config.ini");
    config.writeString("Other", "Area", "3201");
    config.save();
    EXPECT_TRUE(fs::exists(fs::path(VARNOK_HOME_DIR) / "VARNOK.so")) << "build the VARNOK target first";
    fs::copy_file(fs::path(VARNOK_HOME_DIR) / "VARNOK.so", home_ / "VARNOK.so");
  }

  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path work() const { return home_ / "我的工程" / "Temp"; }

  // Commands that print forms run Qt offscreen; fontconfig's lifetime caches are no leak.
  // env: assignments for the program's environment ("NAME=value ...").
  ShellRun cli(const std::string& args, const std::string& env = "") const {
    const std::filesystem::path runtime = home_ / "run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    const auto supp = std::filesystem::path(VARNOK_FIXTURES) / "reports" / "lsan.supp";
    return runShell("XDG_RUNTIME_DIR='" + runtime.string() + "' QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=" +
                    "print_suppressions=0:suppressions='" + supp.string() + "' " + env + " " + VARNOK_CLI + " --home '" +
                    home_.path().string() + "' " + args);
  }
  // Runs a command that must succeed.
  ShellRun ok(const std::string& args) const {
    auto r = cli(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    return r;
  }

 private:
  TempDir home_;
};

// An interface file as the pricing software delivers it, under the name it is delivered with.
inline std::filesystem::path delivered(const Installation& inst, const char* fixture, const char* name) {
  const std::filesystem::path file = inst.home() / name;
  std::filesystem::copy_file(std::filesystem::path(VARNOK_FIXTURES) / "exchange" / fixture, file);
  return file;
}

// The tender project of a tender installation, with the basic information its mode requires,
// issued as a tender file and taken in as the bid project of a bid installation.
inline void issueToBidder(const Installation& tender, const Installation& bid, const std::string& name) {
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    tender.ok(std::string("set-basic-info ") + row + " 已填");
  const std::filesystem::path package = tender.home() / "out" / (name + ".QX");
  tender.ok("save --as '" + package.string() + "'");
  const std::filesystem::path tenderFile = bid.home() / (name + ".招标文件");
  writeBytes(tenderFile, buildPackedTenderFile(2, makeArchive("zip", {{"Configuration.xml", configurationXml(name + ".QX")},
                                                                      {name + ".QX", readBytes(package)}})));
  bid.ok("new --tender-file '" + tenderFile.string() + "' --password p1");
}

}  // namespace varnok::test
