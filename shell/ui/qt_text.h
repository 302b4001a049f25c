#pragma once
// The core's texts are UTF-8 std::string; the widgets' are QString.
#include <QString>

#include <filesystem>
#include <string>

namespace varnok::ui {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline QString qs(const char* text) { return QString::fromUtf8(text); }
inline QString qs(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
inline std::string ss(const QString& text) { return text.toStdString(); }

}  // namespace varnok::ui
