// Presentation Manager calls of the window layer (library os2pm, on Qt 6)
// under their OS/2 names, with OS/2's constants and structures. This header
// itself needs no Qt, so Qt-free code (the WDDESK program, the engine) can
// use the constants; calling the functions needs a link to os2pm.
//
// Threads: every call here belongs to the main thread, which owns the Qt
// application session (session.h), except WinPostMsg and WinAlarm, which any
// thread may call. Without an open session (a run that shows no window) the
// calls fail the way OS/2's fail without a message queue: WinMessageBox
// answers MBID_ERROR, WinFileDlg NULLHANDLE, WinPostMsg FALSE,
// WinCreateHelpInstance NULLHANDLE; WinAlarm still records its kind.
//
// Texts are bytes as the rest of the platform keeps them (UTF-8 on the host;
// plain ASCII in the string tables). In texts of message boxes CR, LF and
// the pairs CR LF / LF CR each break one line. "~" marks a mnemonic in
// button and menu texts.
#pragma once

#include <cstdint>

#include "dos/os2def.h"
#include "pm/pmbase.h"
#include "wps/wptypes.h"  // SWP, SWP_SIZE, SWP_MOVE

// --- Window handles and message parameters ---------------------------------------
// A window handle names a QWidget (windows.h maps them) or a help instance.
using HWND = ULONG;
using MPARAM = void*;
using MRESULT = std::uintptr_t;

inline constexpr HWND NULLHANDLE = 0;
inline constexpr HWND HWND_DESKTOP = 1;  // parent of top-level windows and boxes

inline MPARAM MPFROMLONG(ULONG value) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(value)); }
inline MPARAM MPFROMSHORT(USHORT value) { return MPFROMLONG(value); }
inline MPARAM MPFROM2SHORT(USHORT low, USHORT high) { return MPFROMLONG(static_cast<ULONG>(high) << 16 | low); }
inline MPARAM MPFROMP(const void* pointer) { return const_cast<void*>(pointer); }
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) >> 16); }
inline void* PVOIDFROMMP(MPARAM mp) { return mp; }
inline constexpr MPARAM MPVOID = nullptr;

// --- Messages ----------------------------------------------------------------------
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_USER = 0x1000;

// Posts a message to a window's queue and returns at once; the window's
// message handler (windows.h) gets it later on the main thread. Messages to
// one window arrive in the order they were posted. Any thread may post; a
// worker never touches a QObject itself. WM_QUIT to any handle (HWND_DESKTOP
// too) ends the message loop (RunMessageLoop, session.h). FALSE: no session, or the handle
// names no window (it is gone).
BOOL WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// Main thread only: calls the window's handler (or the help instance) now
// and answers its result; 0 when the handle names nothing.
MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// --- Window positions ----------------------------------------------------------------
// The SWP flags of the positions WinStoreWindowPos keeps (wps/winobject_api.h);
// the session answers and applies them for its windows. SWP's x and y are
// the frame's lower left corner, y counted from the bottom of the screen.
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// --- Message boxes ------------------------------------------------------------------
// Buttons (the low four bits).
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
// Icons (bits 4-7).
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_QUERY = MB_ICONQUESTION;
inline constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
inline constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
inline constexpr ULONG MB_CRITICAL = MB_ICONHAND;
inline constexpr ULONG MB_ERROR = MB_CRITICAL;
// Default button (bits 8-9), modality, help button, title bar.
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
// Results; a button's object name is its result in decimal ("1", "6" ...).
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_HELP = 8;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// A modal message box; answers the result of the button pressed. The box is
// a top-level window object-named `id` in decimal (ShowMessage passes its
// string id, so box 227 is the backup question), owned by `owner` (its
// window stays disabled meanwhile; NULLHANDLE or HWND_DESKTOP: none). With
// no caption the title is "Error", as on OS/2. Closing the box (Esc, the
// title bar's Close, or the end of the run on SIGINT/SIGTERM) answers Cancel
// when the box has one, else No, else its only button (OK, Enter; Abort for
// MB_ABORTRETRYIGNORE). MB_HELP adds a Help button ("8") that shows panel
// `id` of the owner's help instance and leaves the box open. After the run
// was told to end no box opens: the close result comes back at once.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style);

// --- Alarms -----------------------------------------------------------------------
inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

// Sounds an alarm: a beep, unless the user profile's PM_ControlPanel Beep is
// 0. Every call is recorded (recording.h), beep or not, session or not.
// Any thread; a worker's beep is posted to the main thread.
BOOL WinAlarm(HWND desktop, ULONG style);

// --- The standard file dialog ---------------------------------------------------------
// It shows the drives, directories and files of the emulated system through
// the dos layer (never the host's): host names that are no valid OS/2 names
// do not appear, FAT drives show upper-case 8.3 names, a drive that is not
// ready says so in the dialog and lists nothing.
inline constexpr ULONG FDS_CENTER = 0x00000001;
inline constexpr ULONG FDS_CUSTOM = 0x00000002;
inline constexpr ULONG FDS_FILTERUNION = 0x00000004;
inline constexpr ULONG FDS_HELPBUTTON = 0x00000008;
inline constexpr ULONG FDS_APPLYBUTTON = 0x00000010;
inline constexpr ULONG FDS_PRELOAD_VOLINFO = 0x00000020;
inline constexpr ULONG FDS_MODELESS = 0x00000040;
inline constexpr ULONG FDS_INCLUDE_EAS = 0x00000080;
inline constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;
inline constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;
inline constexpr ULONG FDS_MULTIPLESEL = 0x00000400;
inline constexpr ULONG FDS_ENABLEFILELB = 0x00000800;

// lSRC.
inline constexpr LONG FDS_SUCCESSFUL = 0;
inline constexpr LONG FDS_ERR_DEALLOCATE_MEMORY = 1;
inline constexpr LONG FDS_ERR_INVALID_DIALOG = 3;
inline constexpr LONG FDS_ERR_INVALID_PATHFILE = 12;
inline constexpr LONG FDS_ERR_NOT_ENOUGH_MEMORY = 15;

// Dialog results and the ids (object names) of the file dialog's controls.
inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_FILE_DIALOG = 256;  // OS/2's template id; the dialog is named "filedlg" (windows.h)
inline constexpr ULONG DID_FILENAME_TXT = 257;
inline constexpr ULONG DID_FILENAME_ED = 258;
inline constexpr ULONG DID_DRIVE_TXT = 259;
inline constexpr ULONG DID_DRIVE_CB = 260;
inline constexpr ULONG DID_FILTER_TXT = 261;
inline constexpr ULONG DID_FILTER_CB = 262;
inline constexpr ULONG DID_DIRECTORY_TXT = 263;
inline constexpr ULONG DID_DIRECTORY_LB = 264;
inline constexpr ULONG DID_FILES_TXT = 265;
inline constexpr ULONG DID_FILES_LB = 266;
inline constexpr ULONG DID_HELP_PB = 267;
inline constexpr ULONG DID_APPLY_PB = 268;
inline constexpr ULONG DID_OK_PB = DID_OK;
inline constexpr ULONG DID_CANCEL_PB = DID_CANCEL;

// A dialog procedure of the caller; the file dialog calls it with WM_HELP
// when its Help button is pressed (mp1: DID_HELP_PB). It may handle the
// message itself (answer 0, nothing more happens) or pass it on to
// WinDefFileDlgProc, which asks the owner's help instance for help on the
// dialog.
using PFNWP = MRESULT (*)(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

struct FILEDLG {
  ULONG cbSize = sizeof(FILEDLG);
  ULONG fl = 0;             // FDS_* flags
  ULONG ulUser = 0;
  LONG lReturn = 0;         // out: DID_OK or DID_CANCEL
  LONG lSRC = 0;            // out: FDS_SUCCESSFUL or an FDS_ERR_* code
  PCSZ pszTitle = nullptr;  // null: "Open" or "Save As"
  PCSZ pszOKButton = nullptr;  // null: "OK"
  PFNWP pfnDlgProc = nullptr;
  PCSZ pszIType = nullptr;            // not used: the emulated system keeps no types
  PCSZ* papszITypeList = nullptr;     // not used
  PCSZ pszIDrive = nullptr;           // the drive to start on ("D:"), else that of szFullFile
  PCSZ* papszIDriveList = nullptr;    // not used: every mapped drive is listed
  HMODULE hMod = 0;
  // In: the starting file: a name or a wildcard pattern ("*.LOG"), with or
  // without a drive and directory (relative to the current ones). A pattern
  // filters the file list. Out (DID_OK): the chosen file's full path, at
  // most CCHMAXPATH - 1 characters.
  CHAR szFullFile[CCHMAXPATH] = {};
  PSZ* papszFQFilename = nullptr;  // not used (no multiple selection)
  ULONG ulFQFCount = 0;            // out: 1 after DID_OK
  USHORT usDlgId = 0;              // the dialog's object name; 0: kFileDialogName
  SHORT x = 0;                     // position without FDS_CENTER, from the screen's top left
  SHORT y = 0;
  SHORT sEAType = 0;
};
using PFILEDLG = FILEDLG*;

// Runs the file dialog modally (FDS_MODELESS is not supported and fails with
// FDS_ERR_INVALID_DIALOG). Answers the dialog's handle, valid until the call
// returns, or NULLHANDLE when it could not be shown (then lSRC says why).
// The user's answer is in lReturn: OK ends only with a valid file name; a
// wildcard typed into the name field filters the list; a directory name
// changes to it. FDS_CENTER centres the dialog on the screen,
// FDS_HELPBUTTON adds the Help button (267), FDS_SAVEAS_DIALOG titles it
// "Save As" and offers its file list only with FDS_ENABLEFILELB. Every name
// chosen must be valid on the drive's file system.
HWND WinFileDlg(HWND parent, HWND owner, PFILEDLG fileDialog);
MRESULT WinDefFileDlgProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// --- The help manager ---------------------------------------------------------------
// A help instance serves one program's help library (help_library.h for its
// text format) through one help window (object name "help"). Windows are
// associated with an instance; F1 in such a window (or one owned by it) and
// the help buttons (windows.h) look up the help table:
//   the window's id (object name) -> its subtable -> the focused control's
//   panel; a control not in the subtable -> the window's extended panel.
// A window with no entry of its own uses the entry of its owner.
using HELPSUBTABLE = USHORT;
using PHELPSUBTABLE = const HELPSUBTABLE*;
// A subtable: the first word is the size of an item in words (2), then
// items of (control id, panel id), ended by a 0 control id.
inline constexpr USHORT HELPSUBITEMSIZE = 2;

struct HELPTABLE {
  USHORT idAppWindow = 0;  // 0 ends the table
  PHELPSUBTABLE phstHelpSubTable = nullptr;
  USHORT idExtPanel = 0;
};
using PHELPTABLE = const HELPTABLE*;

struct HELPINIT {
  ULONG cb = sizeof(HELPINIT);
  ULONG ulReturnCode = 0;  // out: 0, or an HMERR_* code
  PCSZ pszTutorialName = nullptr;  // not used
  PHELPTABLE phtHelpTable = nullptr;  // the table itself (copied), not a resource id
  HMODULE hmodHelpTableModule = 0;
  HMODULE hmodAccelActionBarModule = 0;
  ULONG idAccelTable = 0;
  ULONG idActionBar = 0;
  PCSZ pszHelpWindowTitle = nullptr;
  ULONG fShowPanelId = 0;  // CMIC_SHOW_PANEL_ID: the panel id leads the window title
  // A full OS/2 path, or a file name looked for in the current directory,
  // then the directories of the emulated HELP variable, then the host folder
  // dist/ beside the folder of the running executable (build/dist).
  PCSZ pszHelpLibraryName = nullptr;
};
using PHELPINIT = HELPINIT*;

inline constexpr ULONG CMIC_HIDE_PANEL_ID = 0x0000;
inline constexpr ULONG CMIC_SHOW_PANEL_ID = 0x0001;
inline constexpr ULONG CMIC_TOGGLE_PANEL_ID = 0x0002;

inline constexpr ULONG HM_RESOURCEID = 0;
inline constexpr ULONG HM_PANELNAME = 1;

// Requests (WinSendMsg to the help instance); each answers 0 on success or
// an HMERR_* code.
inline constexpr ULONG HM_MSG_BASE = 0x0220;
inline constexpr ULONG HM_DISMISS_WINDOW = HM_MSG_BASE + 0x01;   // hides the help window
inline constexpr ULONG HM_DISPLAY_HELP = HM_MSG_BASE + 0x02;     // mp1 panel id (0: "Using help"), mp2 HM_RESOURCEID
inline constexpr ULONG HM_EXT_HELP = HM_MSG_BASE + 0x03;         // the active window's extended panel
inline constexpr ULONG HM_GENERAL_HELP = HM_EXT_HELP;
inline constexpr ULONG HM_SET_ACTIVE_WINDOW = HM_MSG_BASE + 0x04;  // mp1 the window (NULLHANDLE: none)
inline constexpr ULONG HM_SET_HELP_WINDOW_TITLE = HM_MSG_BASE + 0x07;  // mp1 the title (PCSZ)
inline constexpr ULONG HM_SET_SHOW_PANEL_ID = HM_MSG_BASE + 0x08;  // mp1 CMIC_*
inline constexpr ULONG HM_REPLACE_HELP_FOR_HELP = HM_MSG_BASE + 0x09;  // mp1 the panel shown for "Using help"
inline constexpr ULONG HM_REPLACE_USING_HELP = HM_REPLACE_HELP_FOR_HELP;
inline constexpr ULONG HM_HELP_INDEX = HM_MSG_BASE + 0x0a;
inline constexpr ULONG HM_HELP_CONTENTS = HM_MSG_BASE + 0x0b;
inline constexpr ULONG HM_KEYS_HELP = HM_MSG_BASE + 0x0c;  // the panel HM_QUERY_KEYS_HELP names, else the library's .keys panel
inline constexpr ULONG HM_SET_HELP_LIBRARY_NAME = HM_MSG_BASE + 0x0d;  // mp1 the library name (PCSZ)
// Sent by the help manager to the active window's message handler.
inline constexpr ULONG HM_ERROR = HM_MSG_BASE + 0x0e;                  // mp1 the HMERR_* code
inline constexpr ULONG HM_HELPSUBITEM_NOT_FOUND = HM_MSG_BASE + 0x0f;  // nonzero answer: handled, no extended panel
inline constexpr ULONG HM_QUERY_KEYS_HELP = HM_MSG_BASE + 0x10;        // answer: the keys panel id
inline constexpr ULONG HM_EXT_HELP_UNDEFINED = HM_MSG_BASE + 0x12;

inline constexpr ULONG HMERR_NO_FRAME_WND_IN_CHAIN = 0x00001001;
inline constexpr ULONG HMERR_INVALID_ASSOC_APP_WND = 0x00001002;
inline constexpr ULONG HMERR_INVALID_ASSOC_HELP_INST = 0x00001003;
inline constexpr ULONG HMERR_INVALID_DESTROY_HELP_INST = 0x00001004;
inline constexpr ULONG HMERR_NO_HELP_INST_IN_CHAIN = 0x00001005;
inline constexpr ULONG HMERR_INVALID_HELP_INSTANCE_HDL = 0x00001006;
inline constexpr ULONG HMERR_INVALID_QUERY_APP_WND = 0x00001007;
inline constexpr ULONG HMERR_HELP_INST_CALLED_INVALID = 0x00001008;
inline constexpr ULONG HMERR_HELPTABLE_UNDEFINE = 0x00001009;
inline constexpr ULONG HMERR_HELP_INSTANCE_UNDEFINE = 0x0000100a;
inline constexpr ULONG HMERR_HELPITEM_NOT_FOUND = 0x0000100b;
inline constexpr ULONG HMERR_INVALID_HELPSUBITEM_SIZE = 0x0000100c;
inline constexpr ULONG HMERR_HELPSUBITEM_NOT_FOUND = 0x0000100d;
inline constexpr ULONG HMERR_INDEX_NOT_FOUND = 0x00002001;
inline constexpr ULONG HMERR_CONTENT_NOT_FOUND = 0x00002002;
inline constexpr ULONG HMERR_OPEN_LIB_FILE = 0x00002003;
inline constexpr ULONG HMERR_READ_LIB_FILE = 0x00002004;
inline constexpr ULONG HMERR_INVALID_LIB_FILE = 0x00002006;
inline constexpr ULONG HMERR_NO_MEMORY = 0x00002007;
inline constexpr ULONG HMERR_PANEL_NOT_FOUND = 0x00002010;
inline constexpr ULONG HMERR_DATABASE_NOT_OPEN = 0x00002011;

// Creates a help instance. The library is read at once: NULLHANDLE with
// ulReturnCode HMERR_OPEN_LIB_FILE when it is found nowhere, or
// HMERR_INVALID_LIB_FILE (the line in stderr) when it cannot be read as one.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT init);
// Dissociates every window of the instance and closes its help window.
BOOL WinDestroyHelpInstance(HWND helpInstance);
// helpInstance NULLHANDLE dissociates the window.
BOOL WinAssociateHelpInstance(HWND helpInstance, HWND appWindow);
// The instance of the window or of the first of its owners that has one.
HWND WinQueryHelpInstance(HWND appWindow);
