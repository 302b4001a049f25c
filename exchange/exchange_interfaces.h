// The only declarations the program and the VARNOK exchange library share. Both sides are built
// by the same compiler, so the interfaces are plain C++ abstract classes in a fixed slot order:
// QueryInterface, AddRef and Release first, then the methods, never reordered. Texts crossing the
// boundary are narrow GBK strings (code page 936).
#pragma once
#include <cstdint>

namespace varnok::exchange {

// 16 bytes in the Windows layout (Data1, Data2, Data3 little-endian, then Data4).
struct ExGuid {
  std::uint8_t bytes[16];
};

constexpr bool sameExGuid(const ExGuid& a, const ExGuid& b) {
  for (int i = 0; i < 16; ++i)
    if (a.bytes[i] != b.bytes[i]) return false;
  return true;
}

// Result codes of QueryInterface.
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x80004002u);

// {00000000-0000-0000-C000-000000000046}
constexpr ExGuid kIID_IUnknown{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {C65FE447-722B-4089-B503-1E1403A05FFA}
constexpr ExGuid kIID_IDataPush{{0x47, 0xE4, 0x5F, 0xC6, 0x2B, 0x72, 0x89, 0x40,
                                 0xB5, 0x03, 0x1E, 0x14, 0x03, 0xA0, 0x5F, 0xFA}};
// {E1EF735D-C2D6-4881-ABA5-B1487090D25E}
constexpr ExGuid kIID_IDataProvider{{0x5D, 0x73, 0xEF, 0xE1, 0xD6, 0xC2, 0x81, 0x48,
                                     0xAB, 0xA5, 0xB1, 0x48, 0x70, 0x90, 0xD2, 0x5E}};
// {984600C9-57BF-4558-BFCE-94D9172FAC58}
constexpr ExGuid kIID_I_Exterior{{0xC9, 0x00, 0x46, 0x98, 0xBF, 0x57, 0x58, 0x45,
                                  0xBF, 0xCE, 0x94, 0xD9, 0x17, 0x2F, 0xAC, 0x58}};

class IUnknownX {
 public:
  virtual std::int32_t QueryInterface(const ExGuid& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknownX() = default;  // objects go away through Release only
};

// ---- Row set -----------------------------------------------------------------------------------
// An in-memory table owned by the caller: the caller defines the fields, the callee appends rows
// and sets fields it finds by name (case-insensitive). Not reference counted: it lives for the
// duration of the call it is passed to.

enum class FieldKind : std::int32_t { Null = 0, Text = 1, Number = 2, Integer = 3, Boolean = 4, Guid = 5 };

struct FieldValue {
  FieldKind kind = FieldKind::Null;
  const char* text = nullptr;  // Text: GBK bytes, valid until the row set changes
  std::int32_t length = 0;     // Text: byte count
  double number = 0;
  std::int32_t integer = 0;
  bool boolean = false;
  ExGuid guid{};
};

// Status of the row set's setters and of the fetch methods beyond the documented ones.
constexpr std::int32_t kRowSetBadField = -2;   // no field at that index / of that name
constexpr std::int32_t kRowSetNoRow = -3;      // a setter before Append
constexpr std::int32_t kUnknownField = 1002;   // a fetch asked for a field the table lacks

class IRowSet {
 public:
  virtual bool IsOpen() const = 0;
  virtual std::int32_t FieldCount() const = 0;
  virtual const char* FieldName(std::int32_t field) const = 0;
  virtual std::int32_t FindField(const char* name) const = 0;  // -1 when absent
  virtual std::int32_t RowCount() const = 0;

  // Append starts a new row (every field null); the setters fill it; Post keeps it.
  virtual std::int32_t Append() = 0;
  virtual std::int32_t SetNull(std::int32_t field) = 0;
  virtual std::int32_t SetText(std::int32_t field, const char* text, std::int32_t length) = 0;
  virtual std::int32_t SetNumber(std::int32_t field, double value) = 0;
  virtual std::int32_t SetInteger(std::int32_t field, std::int32_t value) = 0;
  virtual std::int32_t SetBoolean(std::int32_t field, bool value) = 0;
  virtual std::int32_t SetGuid(std::int32_t field, const ExGuid& value) = 0;
  virtual std::int32_t Post() = 0;

  // A posted row's value (kind Null for a bad row or field).
  virtual FieldValue Value(std::int32_t row, std::int32_t field) const = 0;

 protected:
  ~IRowSet() = default;
};

// ---- Host side: the sub-project's rows ---------------------------------------------------------

// Filled by GetProjInfo; the texts stay valid until the provider is released.
struct TProjInfo {
  ExGuid guid{};
  const char* name = "";
  const char* contractNumber = "";
  const char* basis = "";
};

// Return codes of the row methods.
constexpr std::int32_t kRowsNotOpen = -1;
constexpr std::int32_t kRowFillFailed = 1001;

class IDataProvider : public IUnknownX {
 public:
  virtual std::int32_t GetProjInfo(TProjInfo* info) = 0;
  virtual std::int32_t GetAttribute(IRowSet* rows) = 0;
  virtual std::int32_t GetJBXX(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJZBF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJZBF_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJZBF_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJDBF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJDBF_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJDBF_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJSBF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJSBF_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJSBF_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCSXM(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCSXM_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCSXM_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetQTXM(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetLXXM(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetGCHZ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetZYCL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCJHZ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJGCL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJGJX(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetPHB(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJXTB(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetFDJ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetSDJ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetDDJ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetSSL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetSSLGX(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetFLSZ(std::int32_t handle, IRowSet* rows) = 0;

 protected:
  ~IDataProvider() = default;
};

class IDataPush : public IUnknownX {
 public:
  // Hands out a new reference; the caller releases it.
  virtual std::int32_t GetProvider(IDataProvider** provider) = 0;

 protected:
  ~IDataPush() = default;
};

// ---- Library side: the staged rows -------------------------------------------------------------
// Each method appends the staged rows of one table whose PHandle equals handle (GetProject and
// GetJBXX: all rows), in Handle order, copying every field of rows except "RECID" from the column
// of the same name. Returns 0, kRowsNotOpen for a missing or closed row set, kUnknownField (and
// appends nothing) when a field is not a column of the table.
class I_Exterior : public IUnknownX {
 public:
  virtual std::int32_t GetProject(IRowSet* rows) = 0;
  virtual std::int32_t GetJBXX(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJZBF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJZBF_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJZBF_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJDBF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJDBF_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJDBF_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJSBF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJSBF_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJSBF_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCSXM(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCSXM_DEHL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCSXM_DEQF(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetQTXM(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetLXXM(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetGCHZ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetZYCL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetCJHZ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJGCL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJGJX(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetPHB(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetPHB_CL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJXTB(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetJXTB_CL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetFDJ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetSDJ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetDDJ(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetSSL(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetSSLGX(std::int32_t handle, IRowSet* rows) = 0;
  virtual std::int32_t GetFLSZ(std::int32_t handle, IRowSet* rows) = 0;

 protected:
  ~I_Exterior() = default;
};

// Results of Exterior.
constexpr std::int32_t kExchangeOk = 0;
constexpr std::int32_t kExchangeFailed = 1;         // any error; message in errorText
constexpr std::int32_t kExchangeImportRefused = 2;  // the file belongs elsewhere (import error)

}  // namespace varnok::exchange

// Entry points of the library, looked up by these names. Errors never cross as exceptions:
// Exterior writes the message (GBK, NUL-terminated, cut to errorCapacity) into errorText.
extern "C" {
typedef std::int32_t (*ExteriorFunc)(varnok::exchange::I_Exterior** exterior,
                                     varnok::exchange::IDataPush* holder, const char* xmlPath,
                                     const char* basis, const char* projectGuid, bool tenderMode,
                                     char* errorText, std::int32_t errorCapacity);
typedef void (*ExportLFunc)(varnok::exchange::IDataPush* holder, const char* outputPath);

std::int32_t Exterior(varnok::exchange::I_Exterior** exterior, varnok::exchange::IDataPush* holder,
                      const char* xmlPath, const char* basis, const char* projectGuid,
                      bool tenderMode, char* errorText, std::int32_t errorCapacity);
void ExportL(varnok::exchange::IDataPush* holder, const char* outputPath);
}
