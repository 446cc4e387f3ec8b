// The Control Program calls of the emulated OS/2 system, under their OS/2
// names. Paths are OS/2 paths ("C:\OS2\OS2.INI", case ignored) of the prefix
// in OS2_PREFIX (prefix.h); every call returns an OS/2 error code (os2err.h).
//
// Where OS/2 hands a buffer of packed entries (DosFindFirst, DosEnumAttribute,
// EA lists) the same byte layouts are kept, so code written for OS/2 reads
// them as it would there. Everything else takes std::string_view for names.
#pragma once

#include <string>
#include <string_view>

#include "os2def.h"
#include "os2err.h"

// --- Files (files.cpp) -------------------------------------------------------
// Sharing modes hold open-file-description locks, so a second writer in any
// thread or process gets ERROR_SHARING_VIOLATION (32) while a deny-write
// open is held, and a deny-write open fails while a writer holds the file.
// PRN and LPT1 are the printer (printer.h), for DosOpen and DosCopy.
APIRET DosOpen(std::string_view fileName, HFILE* file, ULONG* action, ULONG initialSize,
               ULONG attribute, ULONG openFlags, ULONG openMode, EAOP2* eaop = nullptr);
APIRET DosClose(HFILE file);
APIRET DosRead(HFILE file, void* buffer, ULONG length, ULONG* actual);
APIRET DosWrite(HFILE file, const void* buffer, ULONG length, ULONG* actual);
APIRET DosSetFilePtr(HFILE file, LONG distance, ULONG method, ULONG* newPosition);
APIRET DosSetFileSize(HFILE file, ULONG size);
APIRET DosResetBuffer(HFILE file);  // flush to disk
APIRET DosQueryFileInfo(HFILE file, ULONG level, void* buffer, ULONG length);

// --- Directory search (find.cpp) ----------------------------------------------
// Levels FIL_STANDARD (FILEFINDBUF3) and FIL_QUERYEASIZE (FILEFINDBUF4).
// *count: entries wanted on entry, entries returned on exit.
APIRET DosFindFirst(std::string_view fileSpec, HDIR* dir, ULONG attribute, void* buffer,
                    ULONG length, ULONG* count, ULONG level);
APIRET DosFindNext(HDIR dir, void* buffer, ULONG length, ULONG* count);
APIRET DosFindClose(HDIR dir);

// --- Files and directories as a whole (fileops.cpp) ----------------------------
APIRET DosCopy(std::string_view source, std::string_view target, ULONG options);
APIRET DosMove(std::string_view oldName, std::string_view newName);
APIRET DosDelete(std::string_view fileName);
APIRET DosCreateDir(std::string_view dirName, EAOP2* eaop = nullptr);
APIRET DosDeleteDir(std::string_view dirName);

// --- Path information and extended attributes (pathinfo.cpp) -------------------
// Levels 1 (FILESTATUS3), 2 (FILESTATUS4), 3 (EAOP2 with a GEA2LIST asking for
// values into its FEA2LIST), 5 (the full path name, zero-terminated).
APIRET DosQueryPathInfo(std::string_view path, ULONG level, void* buffer, ULONG length);
// Levels 1 (FILESTATUS3: dates and attributes) and 2 (EAOP2: set the FEA2LIST;
// a value of length 0 removes that attribute).
APIRET DosSetPathInfo(std::string_view path, ULONG level, void* buffer, ULONG length,
                      ULONG options);
// refType ENUMEA_REFTYPE_PATH: `file` is a zero-terminated path;
// ENUMEA_REFTYPE_FHANDLE: `file` points to an HFILE. Entry numbers start at 1;
// *count = 0xFFFFFFFF asks for all. Fills DENA2 entries (ealist.h).
APIRET DosEnumAttribute(ULONG refType, const void* file, ULONG entry, void* buffer,
                        ULONG length, ULONG* count, ULONG level);

// --- Current drive and directory (paths.cpp) ------------------------------------
APIRET DosSetDefaultDisk(ULONG driveNumber);  // 1 = A:
APIRET DosQueryCurrentDisk(ULONG* driveNumber, ULONG* logicalDriveMap);
APIRET DosSetCurrentDir(std::string_view dirName);
// Without drive letter or leading backslash, as OS/2 answers it.
APIRET DosQueryCurrentDir(ULONG driveNumber, char* buffer, ULONG* length);

// --- System (system.cpp) -------------------------------------------------------
// What CONFIG.SYS and COUNTRY.SYS give on OS/2 comes from system.conf.
// DosQueryFSAttach: levels FSAIL_QUERYNAME ("X:" or "X:\...") and
// FSAIL_DRVNUMBER (ordinal 1 = A:); it answers a drive that is not ready too.
// DosQuerySysInfo: indexes 1..QSV_LAST (QSV_LAST answers the number of
// processors); QSV_MS_COUNT counts from the host's boot and wraps at 32 bits.
// DosQueryCp: the current code page, then the prepared ones (the current one
// and 437); ERROR_CPLIST_TOO_SMALL when not all fit. DosQueryCtryInfo knows
// the system's own country only (another one, or a code page that is not
// prepared, is ERROR_NO_COUNTRY_OR_CODEPAGE); a short buffer gets what fits
// and ERROR_NLS_TABLE_TRUNCATED. DosGetDateTime's timezone is minutes west of
// UTC. DosBeep: there is no speaker; it rings a terminal's bell (BEL on
// stderr, only when stderr is a terminal) and lasts `duration` ms.
APIRET DosQueryFSAttach(std::string_view deviceName, ULONG ordinal, ULONG level,
                        FSQBUFFER2* buffer, ULONG* length);
APIRET DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG length);
APIRET DosQueryCp(ULONG length, ULONG* codePages, ULONG* returned);
APIRET DosQueryCtryInfo(ULONG length, const COUNTRYCODE* code, COUNTRYINFO* info,
                        ULONG* returned);
APIRET DosGetDateTime(DATETIME* dateTime);
APIRET DosSleep(ULONG milliseconds);
APIRET DosBeep(ULONG frequency, ULONG duration);

// --- Programs and environment (exec.cpp) ---------------------------------------
// `arguments` is OS/2's argument block: the program name, a zero byte, the
// argument text, two zero bytes. The argument text is split into the argument
// vector the way the OS/2 C runtime splits a command line (blanks, double
// quotes); no shell ever sees it. `environment` is "NAME=value\0...\0\0" or
// null for the emulated environment. `programName` is a full OS/2 path or a
// name found in the current directory and then on the emulated PATH (".EXE",
// ".COM", ".CMD" tried when it has no extension).
//
// The program must be a host executable on an emulated drive: a binary, or a
// launcher script with a #! line; another file is ERROR_BAD_EXE_FORMAT (193).
// Splitting: blanks and tabs separate; double quotes group and are removed,
// "" inside quotes is one quote; 2n backslashes before a quote give n and the
// quote counts, 2n+1 give n and a literal quote; other backslashes are kept.
// argv[0] is the host path of the program. The child runs in the host folder
// of the current directory, with the signals at their defaults and only the
// standard handles open (host descriptors would carry this process's sharing
// locks). Its environment: the given or emulated variables, OS2_PREFIX of
// this process, and these host variables of this process, which win over
// emulated ones of the same name: PATH HOME USER LOGNAME SHELL LANG LANGUAGE
// LC_* TZ TMPDIR TERM DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_RUNTIME_DIR
// XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME DBUS_SESSION_BUS_ADDRESS QT_*
// LD_LIBRARY_PATH ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS.
// EXEC_SYNC fills TC_EXIT and the exit code, or TC_TRAP and the signal number;
// EXEC_ASYNC and EXEC_ASYNCRESULT answer the pid in codeTerminate (the end of
// such a child is collected by the platform; there is no DosWaitChild). On
// failure `failureName` gets the program name (cut to failureLength - 1).
APIRET DosExecPgm(char* failureName, LONG failureLength, ULONG flags, const char* arguments,
                  const char* environment, RESULTCODES* result, std::string_view programName);
// A variable of this process's own environment (names in upper case; not
// the host variables listed above), else of the emulated environment: the
// SET lines of the last system start. 203 when neither has it.
APIRET DosScanEnv(std::string_view name, std::string* value);

// --- Process exit (exit_list.cpp) ----------------------------------------------
// Exit routines run when the process ends normally (exit, return from main),
// on the thread that ends it, each with TC_EXIT; lower order numbers (bits
// 8-15 of EXLST_ADD's order code) first, equal ones in the order added. A
// routine ends with DosExitList(EXLST_EXIT, nullptr), which lets the next
// one run. Adding a routine twice keeps one entry; removing an unknown one
// is ERROR_INVALID_FUNCTION; another order code is ERROR_INVALID_DATA, a
// null routine for add or remove ERROR_INVALID_PARAMETER.
inline constexpr ULONG EXLST_ADD = 1;
inline constexpr ULONG EXLST_REMOVE = 2;
inline constexpr ULONG EXLST_EXIT = 3;
using PFNEXITLIST = void (*)(ULONG reason);
APIRET DosExitList(ULONG orderCode, PFNEXITLIST routine);

// --- Modules (modules.cpp) ----------------------------------------------------
// A module is a host shared object on an emulated drive, opened with dlopen.
// `moduleName` is a full OS/2 path or a name found on the LIBPATH (".DLL"
// added when it has no extension). Errors: 2 not found, 193 not loadable
// (the loader's reason in failureName, cut to fit). Loading the same file
// again gives the same HMODULE and one more use; DosFreeModule unloads it at
// the last use, and a freed HMODULE is never handed out again. While loaded
// the file is held open deny-write: copying or writing over it fails with
// 32. Only names the module itself defines are procedures (not those of its
// dependencies); ordinals find nothing (127). DosQueryModuleName answers the
// OS/2 path it was loaded from (ERROR_BAD_LENGTH when the buffer is short).
APIRET DosLoadModule(char* failureName, ULONG failureLength, std::string_view moduleName,
                     HMODULE* module);
APIRET DosFreeModule(HMODULE module);
// A module this process has loaded, by module name ("WDOBJCLS", the file
// name without extension) or full path; 126 when it is not loaded.
APIRET DosQueryModuleHandle(std::string_view moduleName, HMODULE* module);
APIRET DosQueryModuleName(HMODULE module, ULONG length, char* buffer);
APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, std::string_view procName,
                        void** address);
