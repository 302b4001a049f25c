#pragma once
// Draws laid-out report pages with QPainter: into a PDF file or onto a printer.
#include <QPainter>

#include <filesystem>
#include <string>

#include "reports/layout.h"

class QPrinter;

namespace varnok::reports::render {

// Paints one page; the painter's device is at kDeviceDpi with its origin at the paper corner.
void paintPage(QPainter& painter, const LaidOutPage& page);

struct PdfOptions {
  std::string title;
  std::string creator = "varnok";
};

// Writes the pages to a PDF file. Raises VarnokError when the file cannot be written.
void writePdf(const LayoutResult& layout, const std::filesystem::path& file, const PdfOptions& options = {});

// Prints the pages on a printer that has been set up (device, copies, range).
void printPages(const LayoutResult& layout, QPrinter& printer);

}  // namespace varnok::reports::render
