// Loading the exchange library by file name from an installation folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "exchange_support.h"

namespace varnok::test {
namespace {

// Checks that the exchange library is loaded by file name from a given folder. A missing file or a
// missing entry point leaves it unloaded or incomplete, explains itself through problem(), and
// turns each call into a VarnokError.
TEST(ExchangeLoader, ReportsAMissingLibrary) {
  TempDir empty;
  ExchangeLibrary library(empty.path());
  EXPECT_FALSE(library.loaded());
  EXPECT_FALSE(library.hasExterior());
  EXPECT_FALSE(library.hasExportL());
  EXPECT_NE(library.problem().find("VARNOK.so"), std::string::npos);
  EXPECT_THROW(library.exterior(nullptr, "x.xml", "", "", false), VarnokError);
  EXPECT_THROW(library.exportL(nullptr, empty / "out.xml"), VarnokError);
}

// The library loads, but with neither entry point found, problem() names Exterior and calling it
// still throws.
TEST(ExchangeLoader, ReportsMissingEntryPoints) {
  ExchangeLibrary library(VARNOK_NO_ENTRY_DIR);
  EXPECT_TRUE(library.loaded());
  EXPECT_FALSE(library.hasExterior());
  EXPECT_FALSE(library.hasExportL());
  EXPECT_NE(library.problem().find("Exterior"), std::string::npos);
  EXPECT_THROW(library.exterior(nullptr, "x.xml", "", "", false), VarnokError);
}

// Loading also points VARNOK_HOME at the folder's absolute path.
TEST(ExchangeLoader, LoadsTheBuiltLibraryAndNamesItsProgramFolder) {
  ExchangeHome home;
  ExchangeLibrary library(home.path());
  ASSERT_TRUE(library.loaded()) << library.problem();
  EXPECT_TRUE(library.hasExterior());
  EXPECT_TRUE(library.hasExportL());
  EXPECT_EQ(library.problem(), "");
  EXPECT_EQ(std::filesystem::path(std::getenv("VARNOK_HOME")), std::filesystem::absolute(home.path()));
}

TEST(ExchangeLoader, TheInstallationFolderHoldsTheLibrary) {
  ExchangeLibrary library(VARNOK_HOME_DIR);
  EXPECT_TRUE(library.loaded()) << library.problem();
  EXPECT_TRUE(library.hasExterior());
}

}  // namespace
}  // namespace varnok::test
