#pragma once
// The look at a generated tender or bid document before it leaves the office: it is opened with
// its password in a private folder and each point is reported passed or failed with its figures.
// The document itself is never changed.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/installation.h"

namespace varnok {

struct PreflightPoint {
  std::string name;
  bool passed = false;
  std::vector<std::string> details;  // the figures, one line each
};

struct PreflightReport {
  std::vector<PreflightPoint> points;
  bool passed() const;
};

struct PreflightOptions {
  // The tender the bid started from: a tender document (".zbs") or its package (".QX").
  std::filesystem::path tender;
  // The text of a PDF; left empty, poppler's pdftotext reads it.
  std::function<std::string(const std::filesystem::path&)> pdfText;
  // Whether the checks of the packaged project are run (they need the installation's rules).
  bool runChecks = true;
};

PreflightReport preflightDocument(const AppContext& context, const std::filesystem::path& document,
                                  const PreflightOptions& options = {});

// The report as lines for a person ("通过"/"未通过" per point, figures indented) and as JSON.
std::string preflightText(const PreflightReport& report);
std::string preflightJson(const PreflightReport& report);

// The text of a PDF through pdftotext, of the pages first to last when first is above 0; raises
// VarnokError when it cannot be read.
std::string pdfTextOf(const std::filesystem::path& pdf, int firstPage = 0, int lastPage = 0);

}  // namespace varnok
