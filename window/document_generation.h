#pragma once
// The command 生成标书: the tender document (".zbs") or the bid document (".tbs") of the open
// project, next to the package it carries.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/installation.h"
#include "window/document_preflight.h"
#include "shell/ui_port.h"

namespace varnok {

class IChildD;
class TfrmChild;
class TSPrjData;
class TVnXmlDataBase;

// The report assembly's document PDF (the shape of assembleDocument): its path, empty when it
// failed after its own message.
using DocumentAssemblyFn =
    std::function<std::filesystem::path(AppContext&, UiPort&, IChildD&, const std::vector<TSPrjData*>&,
                                        TVnXmlDataBase&, const std::filesystem::path& documentPath)>;

inline constexpr const char* kAssemblyUnavailable = "报表组装不可用";
inline constexpr const char* kGenerationSucceeded = "生成标书成功！";

struct GenerationServices {
  // Left empty, nothing is produced: the message says the report assembly is missing.
  DocumentAssemblyFn assemble;
  // The decision of the checks when the settings ask for one; left empty, the standard checks
  // over the project's first sub-project decide.
  std::function<bool(TfrmChild&)> checkBeforeGeneration;
  // The look at the finished document; left empty, the standard preflight. An answer of
  // std::nullopt means no look was taken.
  std::function<std::optional<PreflightReport>(const std::filesystem::path& document)> preflight;
};

struct GenerationOutcome {
  bool started = false;   // the document path was chosen: the status bar and the counter move on
  bool produced = false;  // the document is complete
  std::filesystem::path package, document, pdf;
  std::string failure;    // why nothing was produced, when that was not the user's choice
  std::optional<PreflightReport> preflight;  // the look at the finished document
};

inline constexpr const char* kPreflightCaption = "标书预检";

// The label a failed generation leaves: a tender's name marked as a temporary file, a bid's label
// marked as not the formal bid document.
std::string failedDocumentLabel(bool tender, const std::string& label);

GenerationOutcome generateDocument(AppContext& context, UiPort& ui, TfrmChild& window,
                                   const GenerationServices& services);

}  // namespace varnok
