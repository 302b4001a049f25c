#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/ui_port.h"

namespace varnok {

// The EDF tender-file reader: an optional plug-in in the installation folder, whose container
// format is not ours to know. Exports (C linkage, UTF-8 paths):
//   intptr_t    OpenEDFStream(const char* path)                 0 on failure
//   int         GetEDFStream(intptr_t, const char* target, const char* stream)   non-zero on success
//   const char* GetParamByToken(intptr_t, const char* token)
//   void        CloseEDFStream(intptr_t)
// Without the plug-in (or any export) the reader shows "error" once and every call does nothing.
inline constexpr const char* kEdfPluginName = "Tolva.DataBase.Operate.so";
inline constexpr const char* kEdfReadFailed = "读取失败";

class EdfReader {
 public:
  EdfReader(const std::filesystem::path& exeDir, UiPort& ui);
  ~EdfReader();  // closes an open document and unloads the plug-in
  EdfReader(const EdfReader&) = delete;
  EdfReader& operator=(const EdfReader&) = delete;

  bool available() const { return open_ != nullptr; }
  // Opens a document; false (with "打开EDF文件出错！" shown) when the plug-in refuses it.
  bool open(const std::filesystem::path& file);
  // Writes a stream to target: the target path on success, "读取失败" otherwise.
  std::string stream(const std::string& name, const std::filesystem::path& target);
  std::string param(const std::string& token);
  void close();

 private:
  using OpenFn = std::intptr_t (*)(const char*);
  using StreamFn = int (*)(std::intptr_t, const char*, const char*);
  using ParamFn = const char* (*)(std::intptr_t, const char*);
  using CloseFn = void (*)(std::intptr_t);

  UiPort& ui_;
  void* library_ = nullptr;
  OpenFn open_ = nullptr;
  StreamFn stream_ = nullptr;
  ParamFn param_ = nullptr;
  CloseFn close_ = nullptr;
  std::intptr_t handle_ = 0;
};

}  // namespace varnok
