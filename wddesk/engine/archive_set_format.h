// The files of an archive set, byte for byte: the control file (R%07lu.CTL)
// that lists what the set holds, the restore script (R%07lu.CMD) that puts
// it back by hand with the system's own commands, and the data files
// (%08d.DAT) named by the control file. Every line ends in CR LF; numbers
// written "%8lX" (upper-case hexadecimal) and "%8lu" (decimal) are padded
// with blanks to 8 columns.
//
// Control file:
//   DESKTOP "<path>"            the four header lines, in this order
//   USERPROFILE "<path>"
//   SYSTEMPROFILE "<path>"
//   CONFIGSYS "X:\CONFIG.SYS"
//   DIR  %8lX,%8lX,"<path>"                      attributes, object handle
//   FILE %8lX,%8lu,"<data file>","<path>",%8lX   attributes, size, -, -, 0
//   EA   %8lX,%8lu,"<data file>","<path>"        0, size of the list
// Each record ends in one blank before CR LF; an EA record follows the DIR
// or FILE record of its path at once.
//
// Paths in records: the reader takes a quoted path up to the last double
// quote of its line (for FILE the one before the handle field), so a path
// may hold blanks and commas ("C:\Desktop\Smith, John"). A line without
// such a closing quote reads as it always did, up to the next double quote
// or comma, so every set written before reads exactly as before. A path
// with a double quote cannot exist on these file systems and cannot be
// written whole (IsRecordablePath); the backup reports such an item and
// leaves it out. Header paths are read the same way (trailing blanks
// dropped), so a desktop directory like "C:\My Desktop" reads back whole.
//
// A set being written keeps its control file's contents under a working
// name (R%07lu.$CT) beside the reserved, empty control file, and moves them
// over it in one step when the set is closed. A control file that is empty
// therefore belongs to a set that is unfinished (still being written, or
// abandoned); readers that restore skip it, and it never counts as a
// generation. While it is written the set also has an owner file
// (R%07lu.$OW, archive_leftovers.h), deleted once the set is published.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/keywords.h"
#include "dos/os2def.h"
#include "dos/os2err.h"

namespace wddesk {

// Longest control file line the reader takes (four times the system's
// maximum path length).
inline constexpr size_t kControlLineSize = 4 * CCHMAXPATH;
inline constexpr ULONG kMaxArchiveSetNumber = 9999998;
inline constexpr ULONG kDataFileAttributes = FILE_READONLY | FILE_ARCHIVED;  // 0x21

// --- File names --------------------------------------------------------------------
std::string ControlFileName(ULONG setNumber);        // R0000003.CTL
std::string RestoreScriptFileName(ULONG setNumber);  // R0000003.CMD
std::string DataFileName(LONG number);               // 00000012.DAT
// The decimal value of a data file name without its extension, as atol
// reads it (one past kMaxDataFileNumber for any larger one).
LONG DataFileNumberOf(std::string_view name);
// The working name of a control file path: same directory and number,
// extension $CT.
std::string WorkingControlFilePath(std::string_view controlFilePath);
// The owner file of a set being written (R%07lu.$OW): which station and
// process write it, so that a run of that station can tell its own
// leftovers from a set another station is still writing.
std::string OwnerFilePath(std::string_view controlFilePath);
// The restore script beside a control file path: its extension made CMD.
std::string RestoreScriptPathOf(std::string_view controlFilePath);
// Directory and name joined with one backslash ("C:\ARCHIVE" + "x", and
// "C:\" + "x").
std::string JoinPath(std::string_view directory, std::string_view name);

// --- Paths a record can hold ---------------------------------------------------------
BOOL IsRecordablePath(std::string_view path);

// --- Control file lines (each with its CR LF) -------------------------------------------
std::string DesktopHeaderLine(std::string_view path);
std::string UserProfileHeaderLine(std::string_view path);
std::string SystemProfileHeaderLine(std::string_view path);
std::string ConfigSysHeaderLine(char bootDrive);
std::string DirRecord(ULONG attributes, ULONG objectHandle, std::string_view path);
std::string FileRecord(ULONG attributes, ULONG size, std::string_view dataFile, std::string_view path,
                       ULONG objectHandle);
std::string EaRecord(ULONG size, std::string_view dataFile, std::string_view path);

// --- Restore script lines (each with its CR LF) -----------------------------------------
std::string ScriptFirstLine();
std::string ScriptDirLine(std::string_view path);
std::string ScriptEaLine(char bootDrive, std::string_view path, std::string_view dataFile);
// The echo, attribute-clearing, copy and attribute-setting lines of a file.
std::string ScriptFileLines(char bootDrive, std::string_view path, std::string_view dataFile,
                            ULONG attributes);
// " +S", " +R", " +H", " +A" for the bits set, in this order.
std::string AttribSwitches(ULONG attributes);
std::string ScriptTrailer();

// --- Reading -------------------------------------------------------------------------
enum ControlRecordId : LONG {
  kControlUnknown = common::kNoKeyword,
  kControlComment = 0,
  kControlDir = 1,
  kControlEa = 2,
  kControlFile = 3,
  kControlUserProfile = 4,
  kControlSystemProfile = 5,
  kControlDesktop = 6,
  kControlConfigSys = 7,
};

// The control file keyword table for MatchKeyword, ended by an empty entry.
const common::KeywordEntry* ControlFileKeywords();

struct ControlRecord {
  LONG id = kControlUnknown;
  ULONG attributes = 0;    // DIR, FILE (hexadecimal)
  ULONG objectHandle = 0;  // DIR, FILE (hexadecimal)
  ULONG size = 0;          // FILE, EA (decimal)
  std::string dataFile;    // FILE, EA
  std::string path;        // every record and header
  ULONG fields = 0;        // fields found in the line
};

// Reads one line as the restore does. The result is the record's id;
// comments (0), unknown lines (-1) and records missing their path come
// back as kControlComment/kControlUnknown with nothing else filled.
LONG ParseControlLine(std::string_view line, ControlRecord& record);

// The split a set's deletion uses, needing no keyword table: for a FILE or
// EA line of four fields, the bare name (name and extension) of
// the data file in the fourth field; none for other lines and for a fourth
// field with no name in it.
std::optional<std::string> DataFileOfLine(std::string_view line);

// Reads a control file (an open handle) line by line: each line at most
// kControlLineSize - 1 characters (a longer one comes in pieces), its final
// CR and LF turned into blanks.
class ControlFileReader {
 public:
  explicit ControlFileReader(HFILE file) : file_(file) {}
  // FALSE at the end of the file or on a read error.
  BOOL ReadLine(std::string& line);
  // Why reading ended early: 0 at a true end of the file, else the error of
  // the read that failed (a set read only in part must not pass as whole).
  APIRET ReadError() const { return readError_; }

 private:
  BOOL Fill();

  HFILE file_;
  std::string buffer_;
  size_t position_ = 0;
  BOOL ended_ = FALSE;
  APIRET readError_ = NO_ERROR;
};

}  // namespace wddesk
