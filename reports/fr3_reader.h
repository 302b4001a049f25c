#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "reports/template_model.h"
#include "shell/errors.h"

namespace varnok::reports {

// A template that cannot be read: the message names what and where (byte offset).
class TemplateError : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

// Reads a ".fr3" template from its bytes (plain or gzip-compressed). Unsupported content is
// kept out of the model and listed in warnings; malformed input raises TemplateError.
ReportTemplate readTemplate(std::string_view bytes);
ReportTemplate readTemplateFile(const std::filesystem::path& file);

// Pieces of the reader that other parts reuse.
namespace fr3 {
// Decodes an attribute value: character references and the five named entities, then the text
// as UTF-8 when it is valid UTF-8, otherwise as the saving machine's code page (CP936).
std::string decodeValue(std::string_view raw);
bool isValidUtf8(std::string_view text);
// Plain text of an RTF document: \'hh through the document's code page, \uN, \par as CRLF.
std::string rtfToText(std::string_view rtf);
// Inflates gzip data; raises TemplateError.
std::string gunzip(std::string_view data);
}  // namespace fr3

}  // namespace varnok::reports
