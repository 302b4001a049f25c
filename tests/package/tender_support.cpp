/*
 * Test helpers that build archive bytes in memory with libarchive and a sample tender
 * Configuration XML naming a given package file. makeArchive switches only the calling thread to a
 * UTF-8 character-type locale while writing, then restores the previous one.
 */
#include "package/tender_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

namespace varnok::test {

std::string makeArchive(const char* format, const std::vector<std::pair<std::string, std::string>>& files) {
  // Names are converted through the thread's character set.
  const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  const locale_t previous = ::uselocale(utf8);
  // archive_write_open_memory writes into this fixed buffer, sized as 1 MiB plus each name and
  // body plus 1024 bytes per entry for headers.
  std::size_t total = std::size_t{1} << 20;
  for (const auto& file : files) total += file.first.size() + file.second.size() + 1024;
  archive* a = archive_write_new();
  archive_write_set_format_by_name(a, format);
  std::vector<char> buffer(total);
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& [name, bytes] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, e);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  ::uselocale(previous);
  ::freelocale(utf8);
  // used holds how many bytes libarchive wrote, and only that prefix is returned.
  return std::string(buffer.data(), used);
}

std::string configurationXml(const std::string& packageName) {
  // Two Summary groups both carry ZB_Prj_ProjectName, so a test can tell whether the zb group's
  // value is used; the package name is the Value of the QX attachment File.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Configuration version=\"3\" addversion=\"1\" prjguid=\"{TENDER-ID}\">"
         "<Summarys><Summary Token=\"other\"><Items><Item Token=\"ZB_Prj_ProjectName\" Value=\"不是这个\"/></Items></Summary>"
         "<Summary Token=\"zb\"><Items><Item Token=\"ZB_Prj_Zbr\" Value=\"某水利局\"/>"
         "<Item Token=\"ZB_Prj_ProjectName\" Value=\"某水库除险加固工程\"/>"
         "<Item Token=\"ZB_Prj_ProjectCode\" Value=\"SL-2026-01\"/></Items></Summary></Summarys>"
         "<Attachments><Files><File Token=\"说明\" Value=\"a.pdf\"/><File Token=\"招标工程量清单QX\" Value=\"" +
         packageName + "\"/></Files></Attachments></Configuration>";
}

}  // namespace varnok::test
