/*
 * Implements the command line's ui port. Messages print as "caption: text", and each question is
 * decided from the --answer text alone and printed with the choice it got, so the output shows
 * what was answered.
 */
#include "cli_ui.h"

#include <fmt/format.h>

namespace varnok::cli {

void CliUi::info(const std::string& text, const std::string& caption) { fmt::print("{}: {}\n", caption, text); }

DialogResult CliUi::askOkCancel(const std::string& text, const std::string& caption) {
  // Either "ok" or "yes" accepts; anything else, an empty answer included, cancels.
  const auto r = answer_ == "ok" || answer_ == "yes" ? DialogResult::Ok : DialogResult::Cancel;
  fmt::print("{}: {} [{}]\n", caption, text, r == DialogResult::Ok ? "确定" : "取消");
  return r;
}

DialogResult CliUi::askYesNo(const std::string& text, const std::string& caption) {
  const auto r = answer_ == "yes" || answer_ == "ok" ? DialogResult::Yes : DialogResult::No;
  fmt::print("{}: {} [{}]\n", caption, text, r == DialogResult::Yes ? "是" : "否");
  return r;
}

DialogResult CliUi::askYesNoCancel(const std::string& text, const std::string& caption) {
  // Three ways: ok or yes give Yes, exactly "no" gives No, and anything else gives Cancel.
  const auto r = answer_ == "yes" || answer_ == "ok" ? DialogResult::Yes
                 : answer_ == "no"                   ? DialogResult::No
                                                     : DialogResult::Cancel;
  fmt::print("{}: {} [{}]\n", caption, text, r == DialogResult::Yes ? "是" : r == DialogResult::No ? "否" : "取消");
  return r;
}

// The step count is ignored, and an empty title prints nothing, so no blank lines appear.
void CliUi::busyShow(const std::string& title, int) {
  if (!title.empty()) fmt::print("{}\n", title);
}

void CliUi::busySetTitle(const std::string& text) {
  if (!text.empty()) fmt::print("{}\n", text);
}

}  // namespace varnok::cli
