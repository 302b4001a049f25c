#pragma once
// The description editors' text between the core's rich-text model and a QTextDocument: every
// attribute the model holds (font, size, bold, italic, underline, colour, alignment, line breaks)
// goes both ways, so a text read from RTF comes back from the editor as it went in.
#include "shell/rich_text.h"

class QTextDocument;

namespace varnok::ui {

void fillDocument(QTextDocument& document, const RichText& text);
RichText richTextOf(const QTextDocument& document);

}  // namespace varnok::ui
