// The Workplace Shell's types and constants under their OS/2 names (global
// scope, as in OS/2's headers). Window handles are 32-bit numbers the
// window layer hands out; the shell only keeps them.
#pragma once

#include <cstdint>

#include "dos/os2def.h"

using HOBJECT = ULONG;
using HWND = ULONG;
using HPOINTER = ULONG;
using MRESULT = std::uintptr_t;
using PBYTE = BYTE*;

// WinCreateObject flags.
inline constexpr ULONG CO_FAILIFEXISTS = 0;
inline constexpr ULONG CO_REPLACEIFEXISTS = 1;
inline constexpr ULONG CO_UPDATEIFEXISTS = 2;

// Object style bits (wpQueryStyle / wpSetStyle).
inline constexpr ULONG OBJSTYLE_NOMOVE = 0x0002;
inline constexpr ULONG OBJSTYLE_NOLINK = 0x0004;  // no shadow
inline constexpr ULONG OBJSTYLE_NOCOPY = 0x0008;
inline constexpr ULONG OBJSTYLE_NOTDEFAULTICON = 0x0010;
inline constexpr ULONG OBJSTYLE_TEMPLATE = 0x0020;
inline constexpr ULONG OBJSTYLE_NODELETE = 0x0040;
inline constexpr ULONG OBJSTYLE_NOPRINT = 0x0080;
inline constexpr ULONG OBJSTYLE_NODRAG = 0x0100;
inline constexpr ULONG OBJSTYLE_NOTVISIBLE = 0x0200;
inline constexpr ULONG OBJSTYLE_NOSETTINGS = 0x0400;
inline constexpr ULONG OBJSTYLE_NORENAME = 0x0800;
inline constexpr ULONG OBJSTYLE_NODROP = 0x1000;
inline constexpr ULONG OBJSTYLE_NODROPON = 0x2000;

// Views.
inline constexpr ULONG OPEN_DEFAULT = 0;
inline constexpr ULONG OPEN_CONTENTS = 1;
inline constexpr ULONG OPEN_SETTINGS = 2;
inline constexpr ULONG OPEN_HELP = 3;
inline constexpr ULONG OPEN_RUNNING = 4;
inline constexpr ULONG OPEN_TREE = 101;
inline constexpr ULONG OPEN_DETAILS = 102;
inline constexpr ULONG OPEN_USER = 0x6500;

// Concurrent view, minimise behaviour, button appearance.
inline constexpr ULONG CCVIEW_DEFAULT = 0;
inline constexpr ULONG CCVIEW_ON = 1;
inline constexpr ULONG CCVIEW_OFF = 2;
inline constexpr ULONG MINWIN_DEFAULT = 0;
inline constexpr ULONG MINWIN_HIDDEN = 1;
inline constexpr ULONG MINWIN_VIEWER = 2;
inline constexpr ULONG MINWIN_DESKTOP = 3;
inline constexpr ULONG BUTTON_DEFAULT = 0;
inline constexpr ULONG BUTTON_HIDE = 1;
inline constexpr ULONG BUTTON_MINIMIZE = 2;

// Container view attributes of folder views (wpQueryFldrAttr).
inline constexpr ULONG CV_TEXT = 0x00000001;
inline constexpr ULONG CV_NAME = 0x00000002;
inline constexpr ULONG CV_ICON = 0x00000004;
inline constexpr ULONG CV_DETAIL = 0x00000008;
inline constexpr ULONG CV_FLOW = 0x00000010;
inline constexpr ULONG CV_MINI = 0x00000020;
inline constexpr ULONG CV_TREE = 0x00000040;
inline constexpr ULONG CA_TREELINE = 0x00400000;
// Folder flags (wpQueryFldrFlags).
inline constexpr ULONG FOI_POPULATEDWITHALL = 0x0001;
inline constexpr ULONG FOI_POPULATEDWITHFOLDERS = 0x0002;
inline constexpr ULONG FOI_WORKAREA = 0x0004;

// wpQueryContent.
inline constexpr ULONG QC_FIRST = 0;
inline constexpr ULONG QC_NEXT = 1;
inline constexpr ULONG QC_LAST = 2;

// Icon information (wpQueryIconData / wpSetIconData).
inline constexpr ULONG ICON_FILE = 1;
inline constexpr ULONG ICON_RESOURCE = 2;
inline constexpr ULONG ICON_DATA = 3;
inline constexpr ULONG ICON_CLEAR = 4;

struct ICONINFO {
  ULONG cb = sizeof(ICONINFO);
  ULONG fFormat = 0;
  PSZ pszFileName = nullptr;  // ICON_FILE
  HMODULE hmod = 0;           // ICON_RESOURCE
  ULONG resid = 0;
  ULONG cbIconData = 0;       // ICON_DATA
  void* pIconData = nullptr;
};
using PICONINFO = ICONINFO*;

// Program details (wpQueryProgDetails / wpSetProgDetails).
struct PROGTYPE {
  ULONG progc = 0;  // session type, the PROG_* numbers
  ULONG fbVisible = 0;
};

struct SWP {  // a window position record: 36 bytes
  ULONG fl = 0;
  LONG cy = 0;
  LONG cx = 0;
  LONG y = 0;
  LONG x = 0;
  HWND hwndInsertBehind = 0;
  HWND hwnd = 0;
  ULONG ulReserved1 = 0;
  ULONG ulReserved2 = 0;
};
static_assert(sizeof(SWP) == 36);
inline constexpr ULONG SWP_SIZE = 0x0001;  // SWP.fl: cx and cy count
inline constexpr ULONG SWP_MOVE = 0x0002;  // SWP.fl: x and y count

struct PROGDETAILS {
  ULONG Length = sizeof(PROGDETAILS);
  PROGTYPE progt;
  PSZ pszTitle = nullptr;
  PSZ pszExecutable = nullptr;
  PSZ pszParameters = nullptr;
  PSZ pszStartupDir = nullptr;
  PSZ pszIcon = nullptr;
  PSZ pszEnvironment = nullptr;  // "NAME=value\0...\0\0"
  SWP swpInitial;
};
using PPROGDETAILS = PROGDETAILS*;

// Session types.
inline constexpr ULONG PROG_DEFAULT = 0;
inline constexpr ULONG PROG_FULLSCREEN = 1;
inline constexpr ULONG PROG_WINDOWABLEVIO = 2;
inline constexpr ULONG PROG_PM = 3;
inline constexpr ULONG PROG_VDM = 4;
inline constexpr ULONG PROG_RESERVED = 255;

// Use lists and open views.
inline constexpr ULONG USAGE_MEMORY = 1;
inline constexpr ULONG USAGE_LINK = 2;
inline constexpr ULONG USAGE_OPENVIEW = 5;

struct USEITEM {
  ULONG type = 0;
  USEITEM* pNext = nullptr;  // kept by the shell
};
// For USAGE_OPENVIEW the VIEWITEM follows its USEITEM directly in memory.
struct VIEWITEM {
  ULONG view = 0;
  HWND handle = 0;
  ULONG ulViewState = 0;
  HWND hwndCnr = 0;
  ULONG ulClassSpecificData = 0;
};
using PUSEITEM = USEITEM*;
using PVIEWITEM = VIEWITEM*;

// Settings pages: what a window layer needs to build a notebook page.
inline constexpr USHORT BKA_MAJOR = 0x0040;
inline constexpr USHORT BKA_MINOR = 0x0080;
inline constexpr USHORT BKA_LAST = 0x0002;
inline constexpr USHORT BKA_FIRST = 0x0004;

struct PAGEINFO {
  ULONG cb = sizeof(PAGEINFO);
  HWND hwndPage = 0;
  void* pfnwp = nullptr;  // the page's dialog procedure
  ULONG resid = 0;        // module of the dialog
  void* pCreateParams = nullptr;
  USHORT dlgid = 0;
  USHORT usPageStyleFlags = 0;
  USHORT usPageInsertFlags = 0;
  USHORT usSettingsFlags = 0;
  PSZ pszName = nullptr;
  USHORT idDefaultHelpPanel = 0;
  USHORT usReserved2 = 0;
  PSZ pszHelpLibraryName = nullptr;
  USHORT* pHelpSubtable = nullptr;
  HMODULE hmodHelpSubtable = 0;
  ULONG ulPageInsertId = 0;
};
using PPAGEINFO = PAGEINFO*;

// Drag and drop (the window layer fills these).
struct DRAGINFO;
struct DRAGITEM;
using PDRAGINFO = DRAGINFO*;
using PDRAGITEM = DRAGITEM*;
inline constexpr USHORT DOR_NODROP = 0;
inline constexpr USHORT DOR_DROP = 1;
inline constexpr USHORT DOR_NODROPOP = 2;
inline constexpr USHORT DOR_NEVERDROP = 3;
inline constexpr USHORT DO_UNKNOWN = 0xBFFE;
// What wpDrop answers.
inline constexpr MRESULT RC_DROP_DROPCOMPLETE = 1;
inline constexpr MRESULT RC_DROP_ERROR = 4;
