#pragma once
// The preparers and assigners of an import, one pair per table. A preparer makes the list ready
// for the file (clears it, or clears what the file will bring); an assigner reads the staged rows
// through the exchange library and puts them into the list by the rules of the mode. They hold no
// state: every step gets the list and the import's environment.
#include "data/data_list.h"
#include "data/table_catalog.h"
#include "exchange/import_support.h"

namespace varnok {

class TPerpare {
 public:
  virtual ~TPerpare() = default;
  virtual void Prepare(TDataList& list, bool tender, const ImportOptions& options) const = 0;
};

class TAssgin {
 public:
  virtual ~TAssgin() = default;
  virtual void Assign(TDataList& list, TableId table, ImportEnv& env) const = 0;
};

// ---- preparers ---------------------------------------------------------------------------------

class TClearPerpare : public TPerpare {
 public:
  void Prepare(TDataList& list, bool tender, const ImportOptions& options) const override;
};

// Tender mode clears every Content (LockHang keeps the template mark's); bid mode keeps all.
class TJBXXPerpare final : public TPerpare {
 public:
  void Prepare(TDataList& list, bool tender, const ImportOptions& options) const override;
};
// Tender mode clears the bill; bid mode drops the norms, the norm fees without a technical term
// and the rows without a kind, which the file brings again.
class TFBFXPerpare final : public TPerpare {
 public:
  void Prepare(TDataList& list, bool tender, const ImportOptions& options) const override;
};
class TQTXMPerpare final : public TPerpare {
 public:
  void Prepare(TDataList& list, bool tender, const ImportOptions& options) const override;
};
class TGCHZPerpare final : public TPerpare {
 public:
  void Prepare(TDataList& list, bool tender, const ImportOptions& options) const override;
};
// Main materials and owner-supplied machines: tender mode clears; bid mode zeroes the amounts.
class TZYCLPerpare final : public TPerpare {
 public:
  void Prepare(TDataList& list, bool tender, const ImportOptions& options) const override;
};
class TJGCLPerpare final : public TPerpare {
 public:
  void Prepare(TDataList& list, bool tender, const ImportOptions& options) const override;
};

#define VARNOK_CLEAR_PERPARE(Name)       \
  class Name final : public TClearPerpare {};
VARNOK_CLEAR_PERPARE(TLXXMPerpare)
VARNOK_CLEAR_PERPARE(TCJHZPerpare)
VARNOK_CLEAR_PERPARE(TPHBPerpare)
VARNOK_CLEAR_PERPARE(TPHBCLPerpare)
VARNOK_CLEAR_PERPARE(TJXTBPerpare)
VARNOK_CLEAR_PERPARE(TJXTBCLPerpare)
VARNOK_CLEAR_PERPARE(TFSDPerpare)
VARNOK_CLEAR_PERPARE(TSSLPerpare)
VARNOK_CLEAR_PERPARE(TSSLGXPerpare)
VARNOK_CLEAR_PERPARE(TFeePerpare)
#undef VARNOK_CLEAR_PERPARE

// ---- assigners ---------------------------------------------------------------------------------

class TJBXXAssgin final : public TAssgin {
 public:
  void Assign(TDataList& list, TableId table, ImportEnv& env) const override;
};
// The four bill tables (building, electromechanical, metal structures, measures).
class TFBFXAssgin final : public TAssgin {
 public:
  void Assign(TDataList& list, TableId table, ImportEnv& env) const override;
};

// Other items, sporadic work and the project summary: rows found by GUID take their amounts,
// unknown rows are inserted after the row before them.
class TTreeAssgin : public TAssgin {
 public:
  void Assign(TDataList& list, TableId table, ImportEnv& env) const override;
};
class TQTXMAssgin final : public TTreeAssgin {};
class TLXXMAssgin final : public TTreeAssgin {};
class TGCHZAssgin final : public TTreeAssgin {};

// Main materials, owner-supplied materials and machines.
class TResourceAssgin : public TAssgin {
 public:
  void Assign(TDataList& list, TableId table, ImportEnv& env) const override;
};
class TZYCLAssgin final : public TResourceAssgin {};
class TJGCLAssgin final : public TResourceAssgin {};
class TJGJXAssgin final : public TResourceAssgin {};

class TJXTBAssgin final : public TAssgin {
 public:
  void Assign(TDataList& list, TableId table, ImportEnv& env) const override;
};

// Tables a bid import appends to as they are staged (none of them is staged from an interface
// file today); a tender import takes none of their rows.
class TAppendAssgin : public TAssgin {
 public:
  void Assign(TDataList& list, TableId table, ImportEnv& env) const override;
};
#define VARNOK_APPEND_ASSGIN(Name)       \
  class Name final : public TAppendAssgin {};
VARNOK_APPEND_ASSGIN(TCJHZAssgin)
VARNOK_APPEND_ASSGIN(TPHBAssgin)
VARNOK_APPEND_ASSGIN(TPHBCLAssgin)
VARNOK_APPEND_ASSGIN(TJXTBCLAssgin)
VARNOK_APPEND_ASSGIN(TFSDAssgin)
VARNOK_APPEND_ASSGIN(TSSLAssgin)
VARNOK_APPEND_ASSGIN(TSSLGXAssgin)
VARNOK_APPEND_ASSGIN(TFeeAssgin)
#undef VARNOK_APPEND_ASSGIN

}  // namespace varnok
