/*
 * Converts between the core RichText model and a QTextDocument in both directions. fillDocument
 * clears the document and rebuilds it inside one edit block, one text block per paragraph and one
 * formatted insert per run; richTextOf walks the blocks and their fragments back into paragraphs
 * and runs, taking a default RichRun's font and size where a fragment sets none. Colour travels as
 * a 0xRRGGBB integer, and a newline inside a run travels as QChar::LineSeparator so it stays
 * inside its block.
 */
#include "window/ui/rich_text_document.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace varnok::ui {
namespace {

// Left and any value not listed fall through to AlignLeft.
Qt::Alignment toQt(ParagraphAlignment a) {
  switch (a) {
    case ParagraphAlignment::Center: return Qt::AlignHCenter;
    case ParagraphAlignment::Right: return Qt::AlignRight;
    case ParagraphAlignment::Justify: return Qt::AlignJustify;
    case ParagraphAlignment::Left: break;
  }
  return Qt::AlignLeft;
}

ParagraphAlignment fromQt(Qt::Alignment a) {
  // Tested in this order, so a set holding both AlignHCenter and AlignRight reads back as Center;
  // AlignTrailing also counts as Right.
  if (a & Qt::AlignHCenter) return ParagraphAlignment::Center;
  if (a & (Qt::AlignRight | Qt::AlignTrailing)) return ParagraphAlignment::Right;
  if (a & Qt::AlignJustify) return ParagraphAlignment::Justify;
  return ParagraphAlignment::Left;
}

}  // namespace

void fillDocument(QTextDocument& document, const RichText& text) {
  document.clear();
  QTextCursor cursor(&document);
  // All inserts below fall into one edit block, so the document treats the refill as a single
  // step.
  cursor.beginEditBlock();
  bool first = true;
  for (const auto& p : text.paragraphs) {
    QTextBlockFormat block;
    block.setAlignment(toQt(p.alignment));
    // The cleared document already holds one empty block, so the first paragraph formats that
    // block instead of inserting a new one; inserting here would leave an empty paragraph at the
    // top.
    if (first)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block);
    first = false;
    for (const auto& run : p.runs) {
      QTextCharFormat f;
      f.setFontFamilies(QStringList{QString::fromStdString(run.font)});
      f.setFontPointSize(run.sizePt);
      f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
      f.setFontItalic(run.italic);
      f.setFontUnderline(run.underline);
      // run.color is 0xRRGGBB: 0x336699 gives red 0x33, green 0x66, blue 0x99; bits above the low
      // 24 are dropped.
      f.setForeground(QColor(static_cast<int>((run.color >> 16) & 0xFF), static_cast<int>((run.color >> 8) & 0xFF),
                             static_cast<int>(run.color & 0xFF)));
      QString s = QString::fromStdString(run.text);
      // A line break inside a paragraph is the editor's line separator.
      s.replace(QLatin1Char('\n'), QChar::LineSeparator);
      cursor.insertText(s, f);
    }
  }
  cursor.endEditBlock();
}

RichText richTextOf(const QTextDocument& document) {
  RichText out;
  // An empty document yields no paragraphs at all, not one empty paragraph.
  if (document.isEmpty()) return out;
  const RichRun defaults;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    RichParagraph p;
    p.alignment = fromQt(b.blockFormat().alignment());
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat f = fragment.charFormat();
      RichRun run;
      QString s = fragment.text();
      s.replace(QChar::LineSeparator, QLatin1Char('\n'));
      run.text = s.toStdString();
      const QStringList families = f.fontFamilies().toStringList();
      run.font = families.isEmpty() ? defaults.font : families.front().toStdString();
      // A format without a size reports 0 or less, which falls back to the default size.
      run.sizePt = f.fontPointSize() > 0 ? f.fontPointSize() : defaults.sizePt;
      // Any weight at or above QFont::Bold counts as bold; lighter heavy weights such as DemiBold
      // read back as not bold.
      run.bold = f.fontWeight() >= QFont::Bold;
      run.italic = f.fontItalic();
      run.underline = f.fontUnderline();
      // No foreground brush reads as colour 0; otherwise the alpha byte is masked off, leaving
      // 0xRRGGBB.
      run.color = f.foreground().style() == Qt::NoBrush ? 0 : (f.foreground().color().rgb() & 0xFFFFFFu);
      p.runs.push_back(std::move(run));
    }
    out.paragraphs.push_back(std::move(p));
  }
  out.normalise();
  return out;
}

}  // namespace varnok::ui
