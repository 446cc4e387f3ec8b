// Abstract objects (handles 0x2xxxx, records in PM_Abstract:Objects of the
// user profile, listed in their folder's PM_Abstract:FldrContent): WPAbstract
// and the two kinds the suite makes, programs and shadows.
#pragma once

#include <string>
#include <vector>

#include "wpobject.h"

class WPAbstract : public WPObject {
 public:
  APIRET WriteRecord(const Bytes& record) override;
  APIRET RemoveStorage() override;
};

class M_WPAbstract : public M_WPObject {};

// A program: what to start and how. Setup keywords EXENAME, PARAMETERS,
// STARTUPDIR, ICONFILE, PROGTYPE, ASSOCFILTER, ASSOCTYPE, SET NAME=value.
class WPProgram : public WPAbstract {
 public:
  void wpInitData() override;
  BOOL wpSaveState() override;
  BOOL wpRestoreState(ULONG reserved) override;
  BOOL wpSetup(PCSZ setupString) override;
  // Without an icon of its own, a program shows its program file's: the
  // icon file of the same name beside it (WDDESK.ICO for C:\KSY\BIN\WDDESK.EXE),
  // else the class's.
  ULONG wpQueryIconData(PICONINFO iconInfo) override;

  // Without a record: *size is set to what the record and its strings need.
  BOOL wpQueryProgDetails(PPROGDETAILS details, ULONG* size);
  BOOL wpSetProgDetails(const PROGDETAILS* details);
  PSZ wpQueryAssociationFilter();  // "*.TXT,*.DOC"; null when none
  BOOL wpSetAssociationFilter(PCSZ filter);
  PSZ wpQueryAssociationType();
  BOOL wpSetAssociationType(PCSZ type);

  // OPEN_RUNNING (the default view) starts EXENAME with PARAMETERS through
  // DosExecPgm, found on the emulated PATH, in STARTUPDIR (when set) and
  // with the SET lines on top of the system start's environment, and
  // answers the process id; 0 when it cannot start, the reason in
  // LastStartError (a STARTUPDIR that is no directory: its error and name).
  HWND wpOpen(HWND container, ULONG view, ULONG param) override;
  struct StartError {
    APIRET rc = 0;  // NO_ERROR
    std::string program;  // the name DosExecPgm gave up on
  };
  const StartError& LastStartError() const { return startError_; }

 private:
  std::string iconFileForDetails();
  ULONG sessionType_ = PROG_DEFAULT;
  std::string executable_, parameters_, startupDir_;
  std::vector<std::string> environment_;  // "NAME=value"
  std::string associationFilter_, associationType_;
  std::string answer_;
  StartError startError_;
};

class M_WPProgram : public M_WPAbstract {
 public:
  ULONG wpclsQueryDefaultView() override { return OPEN_RUNNING; }
};

// A shadow: stands for another object (SHADOWID= its object ID, path or
// handle in decimal). Its title is the original's.
class WPShadow : public WPAbstract {
 public:
  BOOL wpSaveState() override;
  BOOL wpRestoreState(ULONG reserved) override;
  BOOL wpSetup(PCSZ setupString) override;
  PSZ wpQueryTitle() override;

  WPObject* wpQueryShadowedObject(BOOL lock);
  BOOL wpSetLinkToObject(WPObject* original);
  HOBJECT ShadowedHandle() const { return original_; }

 private:
  HOBJECT original_ = 0;
};

class M_WPShadow : public M_WPAbstract {};

SOMClass* WPAbstractNewClass(long major, long minor);
SOMClass* M_WPAbstractNewClass(long major, long minor);
SOMClass* WPProgramNewClass(long major, long minor);
SOMClass* M_WPProgramNewClass(long major, long minor);
SOMClass* WPShadowNewClass(long major, long minor);
SOMClass* M_WPShadowNewClass(long major, long minor);
