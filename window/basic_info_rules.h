#pragma once
// The basic-information page beyond its grid: the input rules of some rows, the two online
// look-ups, and the three PDF attachments with their import, clear and first-show handling.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/installation.h"
#include "shell/ui_port.h"
#include "window/data_control.h"
#include "window/grid_model.h"
#include "window/window_layout.h"

namespace varnok {

// Rows addressed by their 引用号.
inline constexpr const char* kBidBondRef = "JBXX_TB_TBBZJ";            // 内容 must read as a number
inline constexpr const char* kBidPeriodRef = "JBXX_TB_TBGQ";           // at most 254 characters
inline constexpr const char* kQualityTargetRef = "JBXX_TB_ZLMB";       // at most 254 characters
inline constexpr const char* kManagerRef = "JBXX_TB_XMJL";             // manager look-up
inline constexpr const char* kManagerQualificationRef = "JBXX_TB_XMJLZZ";
inline constexpr const char* kEnterpriseQualificationRef = "JBXX_TB_QYZZ";  // qualification look-up

// Where the basic-information grid shows 引用号 and 内容; -1 when no column does.
struct BasicInfoColumns {
  int reference = -1;
  int content = -1;
};
BasicInfoColumns basicInfoColumns(const TDataControl& basicInfoBinding);

// Whether the editor keeps an edited 内容 of the row with this 引用号; otherwise it gets back the
// stored value. The bid bond takes numbers only (silently) or nothing at all: a row the mode
// requires is held by the required-row check when saving, not by a cell that cannot be emptied.
// The bid period and the quality target take less than 255 bytes as stored, with
// "该行最多输入255个字符！".
bool acceptBasicInfoContent(std::string_view reference, std::string_view text, UiPort& ui);
// An edit of a basic-information cell through the rules; returns whether the grid took it.
bool editBasicInfoCell(GridModel& grid, const BasicInfoColumns& columns, int row, int column, std::string text,
                       UiPort& ui);

// The first row whose 引用号 equals ref without regard to case; -1 when none.
int findRowByReference(const GridModel& grid, const BasicInfoColumns& columns, std::string_view ref);

// Setting up the basic-information tab, each time the window configuration is applied: the
// settings hide pages the configuration shows, never the other way round.
struct BasicInfoTabState {
  bool lookupPanelVisible = false;        // Panel2: NeedGetByWeb
  bool descriptionPagesVisible = false;   // 招标说明 and 投标说明 pages: BZSM
  bool appendixPageVisible = false;       // 投标函附录 page: TBHFL
  bool lookupsEnabled = false;            // bid mode
  bool tenderDescriptionButtons = false;  // 导入/清除 of 招标说明: tender mode
  bool bidAttachmentButtons = false;      // 导入/清除 of 投标说明 and 投标函附录: bid mode
};
BasicInfoTabState basicInfoTabState(const Settings& settings, bool tender);
void applyBasicInfoTabState(Widget& layout, const BasicInfoTabState& state);

// The online look-ups (sign-in and pickers are the service dialogs').
class LookupServices {
 public:
  virtual ~LookupServices() = default;
  // The sign-in dialog: the user name, or nothing when cancelled.
  virtual std::optional<std::string> signIn() = 0;
  struct Manager {
    std::string name;
    std::string qualification;
  };
  // The pickers: the choice on OK, nothing on cancel.
  virtual std::optional<Manager> pickManager(const std::string& user) = 0;
  virtual std::optional<std::string> pickQualification(const std::string& user) = 0;
};
// 获取项目经理 and 获取企业资质: sign in first when nobody is (signedInUser remembers the user);
// on OK the rows found by 引用号 get the choice in their 内容, each only when it exists.
// Return whether the picker closed with OK.
bool getManagerFromPlatform(GridModel& grid, const BasicInfoColumns& columns, std::string& signedInUser,
                            LookupServices& services);
bool getQualificationFromPlatform(GridModel& grid, const BasicInfoColumns& columns, std::string& signedInUser,
                                  LookupServices& services);

// Attachments --------------------------------------------------------------------------------

enum class Attachment { TenderDescription = 0, BidDescription = 1, BidLetterAppendix = 2 };
inline constexpr std::array<Attachment, 3> kAttachments = {Attachment::TenderDescription, Attachment::BidDescription,
                                                           Attachment::BidLetterAppendix};
struct AttachmentInfo {
  const char* fileName;      // in ProjectDir
  int pageIndex;             // page of the basic-information tab
  bool tenderMode;           // the mode that may import it
  const char* wrongMode;     // message when imported in the other mode
  const char* pageName;      // its page, and the prefix of errors logged when it shows
  const char* importButton;
  const char* clearButton;
};
const AttachmentInfo& attachmentInfo(Attachment a);

// The PDF view of one attachment page.
class AttachmentViewer {
 public:
  virtual ~AttachmentViewer() = default;
  virtual void closeDocument() = 0;
  // Raises an exception when the file cannot be shown.
  virtual void openDocument(const std::filesystem::path& file) = 0;
};

class AttachmentPages {
 public:
  AttachmentPages(std::filesystem::path projectDir, std::filesystem::path exeDir, bool tender, UiPort& ui);

  // A page without a viewer (headless use) only copies and deletes its file.
  void setViewer(Attachment a, AttachmentViewer* viewer) { viewers_[index(a)] = viewer; }
  // Told when a page's 导入 and 清除 are disabled while the file dialog is open, and enabled again.
  std::function<void(Attachment, bool enabled)> onButtonsEnabled;

  std::filesystem::path file(Attachment a) const;
  // 导入: the mode check, the file dialog, then the chosen PDF copied over the page's file and
  // shown. Copy or view errors go to the log file only.
  void importFile(Attachment a);
  // 清除: the viewer closes and the page's file is deleted.
  void clear(Attachment a);
  // The basic-information tab shows page 1, 2 or 3: the page's existing file is shown once.
  void pageShown(int pageIndex);
  bool firstShowPending(Attachment a) const { return firstShow_[index(a)]; }

 private:
  static std::size_t index(Attachment a) { return static_cast<std::size_t>(a); }
  void log(std::string_view message) const;
  void show(Attachment a);

  std::filesystem::path projectDir_, exeDir_;
  bool tender_;
  UiPort& ui_;
  std::array<AttachmentViewer*, 3> viewers_{};
  std::array<bool, 3> firstShow_{true, true, true};
};

}  // namespace varnok
