/*
 * Holds both directions of the control file's text: functions that build file names, header lines,
 * records and restore script lines, and the code that reads lines back into fields. The builders
 * just return strings; ControlFileReader alone touches a file. When reading, a line from ReadLine
 * goes to ParseControlLine, which finds the keyword and lets ParseRecordFields take the values
 * through a FieldSplitter. The order, quoting and padding the builders use must fit the delimiter
 * sets and field order of the reading side, so a change to one needs the same change in the other.
 */
#include "archive_set_format.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "dos/dos.h"
#include "settings/workplace_settings.h"

namespace wddesk {

namespace {

constexpr char kCrLf[] = "\r\n";

// Delimiter sets of the reader.
constexpr std::string_view kFieldDelimiters = " \",";
// No blank here, so that a path such as "C:\My Files" stays in one piece.
constexpr std::string_view kPathDelimiters = "\",";
// The line end is included so that a raw CR LF after the path is not taken for a handle.
constexpr std::string_view kHandleDelimiters = " \",\r\n";

// ControlFileKeywords hands this table out without a count, so the row with the empty keyword is
// what marks its end.
constexpr common::KeywordEntry kControlKeywords[] = {
    {"*", kControlComment, " \t"},
    {"REM", kControlComment, " \t"},
    {"//", kControlComment, " \t"},
    {";", kControlComment, " \t"},
    {"DIR", kControlDir, " =\t\","},
    {"EA", kControlEa, " =\t\","},
    {"FILE", kControlFile, " =\t\","},
    {"USERPROFILE", kControlUserProfile, " =\t\","},
    {"SYSTEMPROFILE", kControlSystemProfile, " =\t\","},
    {"DESKTOP", kControlDesktop, " =\t\","},
    {"CONFIGSYS", kControlConfigSys, " =\t\","},
    {"", 0, ""},
};

template <class... Args>
std::string Printf(const char* format, Args... args) {
  // The first call only measures, the second writes. The extra byte in the size is for the closing
  // zero, which lands on the string's own terminator. A formatting error gives an empty string.
  const int length = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

// Fields taken one after another, each ending at the next delimiter of its
// own set, leading delimiters of that set skipped; the delimiter that ends a
// field is used up with it.
class FieldSplitter {
 public:
  // Keeps a view, as do the fields it returns: the text must outlive them.
  explicit FieldSplitter(std::string_view text) : text_(text) {}

  // Runs of delimiters count as one, so "a,,b" gives "a" and "b" and never an empty field. When
  // nothing is left the position moves to the end, and every later call fails as well.
  std::optional<std::string_view> Next(std::string_view delimiters) {
    size_t start = text_.find_first_not_of(delimiters, position_);
    if (start == std::string_view::npos) {
      position_ = text_.size();
      return std::nullopt;
    }
    size_t end = text_.find_first_of(delimiters, start);
    if (end == std::string_view::npos) end = text_.size();
    position_ = end < text_.size() ? end + 1 : end;
    return text_.substr(start, end - start);
  }

  // A record's quoted path: from its first character up to the last double
  // quote of the line, its closing quote, so that the path may hold commas
  // (the fields after a FILE record's path hold no quote). A path without
  // a closing quote after it, or one that would take in a double quote,
  // ends at the next double quote or comma: that is how every line written
  // before commas were allowed reads.
  std::optional<std::string_view> NextQuotedPath() {
    const size_t start = text_.find_first_not_of(kPathDelimiters, position_);
    const size_t close = text_.rfind('"');
    // For "C:\A,B",1F2A the last quote follows B, and the path keeps its comma. If the closing
    // quote is missing, the last quote is the opening one and lies before `start`; Next then ends
    // the path at the comma, giving C:\A.
    if (start == std::string_view::npos || close == std::string_view::npos || close < start ||
        text_.substr(start, close - start).find('"') != std::string_view::npos)
      return Next(kPathDelimiters);
    position_ = close + 1;
    return text_.substr(start, close - start);
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

// Leading digits of the base, as strtoul reads them (sign and blanks are
// delimiters already); a number too large for 32 bits reads as the largest.
ULONG ParseNumber(std::string_view token, int base) {
  // Wider than 32 bits, so that one more digit on a value still in range cannot overflow before
  // the test below. "1F" in base 16 gives 1, then 1 * 16 + 15 = 31; an empty token gives 0.
  unsigned long long value = 0;
  for (char c : token) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // 4294967296 in base 10 comes back as 4294967295.
    if (value > std::numeric_limits<ULONG>::max()) return std::numeric_limits<ULONG>::max();
  }
  return static_cast<ULONG>(value);
}

// Blanks, and the line end a reader turns into blanks.
std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

BOOL EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return FALSE;
  // The casts matter for bytes above 127: toupper does not accept the negative values a signed
  // char would give.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return FALSE;
  return TRUE;
}

std::string_view NameAndExtension(std::string_view path) {
  // The colon counts as a separator too, so "C:X.CTL" gives "X.CTL". A path ending in a separator
  // gives an empty name.
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Takes the values in the order the record builders write them. kControlUnknown means that the
// path was missing; the caller must then drop `record`, whose field count may already have moved.
LONG ParseRecordFields(LONG id, std::string_view value, ControlRecord& record) {
  FieldSplitter fields(value);
  auto take = [&](std::string_view delimiters) {
    std::optional<std::string_view> field = fields.Next(delimiters);
    if (field) ++record.fields;
    return field;
  };
  auto takePath = [&] {
    std::optional<std::string_view> field = fields.NextQuotedPath();
    if (field) ++record.fields;
    return field;
  };
  switch (id) {
    case kControlDir: {
      auto attributes = take(kFieldDelimiters);
      auto handle = take(kFieldDelimiters);
      auto path = takePath();
      // Testing the path is enough for the fields before it: once one of them is missing the
      // splitter stands at the end, and the path is missing as well. The same holds for the EA and
      // FILE branches.
      if (!path) return kControlUnknown;
      record.attributes = ParseNumber(*attributes, 16);
      record.objectHandle = ParseNumber(*handle, 16);
      record.path = *path;
      return id;
    }
    case kControlEa: {
      // EaRecord writes a constant 0 here, which keeps size and data file in the same places as in
      // a FILE record.
      auto zero = take(kFieldDelimiters);
      auto size = take(kFieldDelimiters);
      auto dataFile = take(kFieldDelimiters);
      auto path = takePath();
      if (!path) return kControlUnknown;
      record.attributes = ParseNumber(*zero, 16);
      record.size = ParseNumber(*size, 10);
      record.dataFile = *dataFile;
      record.path = *path;
      return id;
    }
    case kControlFile: {
      auto attributes = take(kFieldDelimiters);
      auto size = take(kFieldDelimiters);
      auto dataFile = take(kFieldDelimiters);
      auto path = takePath();
      if (!path) return kControlUnknown;
      // The handle may be absent; the record is still good and gets handle 0.
      auto handle = take(kHandleDelimiters);
      record.attributes = ParseNumber(*attributes, 16);
      record.size = ParseNumber(*size, 10);
      record.dataFile = *dataFile;
      record.path = *path;
      record.objectHandle = handle ? ParseNumber(*handle, 16) : 0;
      return id;
    }
    default: {
      // A header path is read like a record's, so that the quoted path
      // keeps its blanks and commas; the line end's blank is dropped.
      auto path = takePath();
      if (!path) return kControlUnknown;
      std::string_view trimmed = TrimTrailingBlanks(*path);
      // A header path of nothing but blanks counts as no header line.
      if (trimmed.empty()) return kControlUnknown;
      record.path = trimmed;
      return id;
    }
  }
}

}  // namespace

// --- File names ------------------------------------------------------------------------
std::string ControlFileName(ULONG setNumber) { return Printf("R%07lu.CTL", static_cast<unsigned long>(setNumber)); }
// Set 12 gives R0000012.CMD. The width is a minimum, so a number of eight digits would make a
// longer name.
std::string RestoreScriptFileName(ULONG setNumber) {
  return Printf("R%07lu.CMD", static_cast<unsigned long>(setNumber));
}
// 42 gives 00000042.DAT; DataFileNumberOf turns it back.
std::string DataFileName(LONG number) { return Printf("%08d.DAT", static_cast<int>(number)); }

// Reads the leading digits, so 00000042.DAT gives 42, and a name that starts with no digit gives
// 0, just like 00000000.DAT.
LONG DataFileNumberOf(std::string_view name) {
  long long value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Testing after each digit keeps a long run of digits from overflowing. The result one above
    // the maximum tells the caller that the number is out of range.
    if (value > kMaxDataFileNumber) return kMaxDataFileNumber + 1;
  }
  return static_cast<LONG>(value);
}

static std::string WithExtension(std::string_view path, std::string_view extension) {
  std::string_view name = NameAndExtension(path);
  size_t dot = name.rfind('.');
  // The dot is sought in the last component, so one in a directory name is left alone. For
  // D:\A\R0000012.CTL the lengths are 17 - 12 + 8 = 13, which keeps D:\A\R0000012.
  std::string_view stem = dot == std::string_view::npos ? path : path.substr(0, path.size() - name.size() + dot);
  std::string out(stem);
  out += '.';
  out += extension;
  return out;
}

// A set's files share one stem, so the control file's path is enough to find the others.
std::string WorkingControlFilePath(std::string_view controlFilePath) { return WithExtension(controlFilePath, "$CT"); }
std::string OwnerFilePath(std::string_view controlFilePath) { return WithExtension(controlFilePath, "$OW"); }
std::string RestoreScriptPathOf(std::string_view controlFilePath) { return WithExtension(controlFilePath, "CMD"); }

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // A root such as "D:\" already ends in the separator.
  if (out.empty() || out.back() != '\\') out += '\\';
  out += name;
  return out;
}

// Paths are written between quotes with no escaping, so one holding a quote could not be read
// back.
BOOL IsRecordablePath(std::string_view path) { return path.find('"') == std::string_view::npos; }

// --- Control file lines -------------------------------------------------------------------
static std::string HeaderLine(const char* keyword, std::string_view path) {
  std::string out(keyword);
  out += " \"";
  out += path;
  out += "\"";
  out += kCrLf;
  return out;
}

std::string DesktopHeaderLine(std::string_view path) { return HeaderLine("DESKTOP", path); }
std::string UserProfileHeaderLine(std::string_view path) { return HeaderLine("USERPROFILE", path); }
std::string SystemProfileHeaderLine(std::string_view path) { return HeaderLine("SYSTEMPROFILE", path); }
// For drive C this gives CONFIGSYS "C:\CONFIG.SYS", the form the restore check asks for.
std::string ConfigSysHeaderLine(char bootDrive) {
  return Printf("CONFIGSYS \"%c:\\CONFIG.SYS\"\r\n", bootDrive);
}

// Numbers go through printf; texts are appended as they are, whatever
// bytes they hold.
static std::string Hex8(ULONG value) { return Printf("%8lX", static_cast<unsigned long>(value)); }
// Padded on the left to eight places; the reader skips the padding because blank is among its
// field delimiters.
static std::string Decimal8(ULONG value) { return Printf("%8lu", static_cast<unsigned long>(value)); }
static std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}
// Callers pass the program with its trailing blank and append the arguments directly.
static std::string DriveOs2(char bootDrive, std::string_view program) {
  std::string out(1, bootDrive);
  out += ":\\OS2\\";
  out += program;
  return out;
}

// Attributes 0x10 and handle 0x1F2A give DIR        10,    1F2A,"C:\My Dir", then a blank and the
// line end.
std::string DirRecord(ULONG attributes, ULONG objectHandle, std::string_view path) {
  return "DIR  " + Hex8(attributes) + "," + Hex8(objectHandle) + "," + Quoted(path) + " \r\n";
}

// The handle follows the path without quotes. That leaves the path's closing quote as the last one
// on the line, which NextQuotedPath relies on.
std::string FileRecord(ULONG attributes, ULONG size, std::string_view dataFile, std::string_view path,
                       ULONG objectHandle) {
  return "FILE " + Hex8(attributes) + "," + Decimal8(size) + "," + Quoted(dataFile) + "," + Quoted(path) + "," +
         Hex8(objectHandle) + " \r\n";
}

std::string EaRecord(ULONG size, std::string_view dataFile, std::string_view path) {
  return "EA   " + Hex8(0) + "," + Decimal8(size) + "," + Quoted(dataFile) + "," + Quoted(path) + " \r\n";
}

// --- Restore script lines -------------------------------------------------------------------
std::string ScriptFirstLine() { return "IF %1.==. GOTO ERROR\r\n"; }

std::string ScriptDirLine(std::string_view path) {
  return "IF NOT EXIST " + Quoted(path) + " MD " + Quoted(path) + "\r\n";
}

// %1 is the backup directory given to the script. The quotes enclose it together with the name, so
// it may hold blanks.
static std::string ArchiveCopy(std::string_view dataFile) {
  std::string out = "%1\\";
  out += dataFile;
  return Quoted(out);
}

// /J joins the saved attributes to the file, and /P keeps the data file, so the script can be run
// again.
std::string ScriptEaLine(char bootDrive, std::string_view path, std::string_view dataFile) {
  return DriveOs2(bootDrive, "EAUTIL.EXE ") + Quoted(path) + " " + ArchiveCopy(dataFile) + " /J /O /P \r\n";
}

// Each switch brings its own leading blank. Bits without a switch here, such as the directory bit,
// are passed over, and no bits give an empty string.
std::string AttribSwitches(ULONG attributes) {
  std::string out;
  if (attributes & FILE_SYSTEM) out += " +S";
  if (attributes & FILE_READONLY) out += " +R";
  if (attributes & FILE_HIDDEN) out += " +H";
  if (attributes & FILE_ARCHIVED) out += " +A";
  return out;
}

// The order counts: COPY cannot overwrite a read-only file, so the attributes are cleared first,
// and the saved ones are set once the content is there. Read-only and archived, for example, end
// in +R +A.
std::string ScriptFileLines(char bootDrive, std::string_view path, std::string_view dataFile, ULONG attributes) {
  std::string out = "@ECHO Restoring " + Quoted(path) + " \r\n";
  out += DriveOs2(bootDrive, "ATTRIB ") + Quoted(path) + " -R -S -H \r\n";
  out += "COPY " + ArchiveCopy(dataFile) + " " + Quoted(path) + " /V /F >NUL\r\n";
  out += DriveOs2(bootDrive, "ATTRIB ") + Quoted(path) + " " + AttribSwitches(attributes) + " \r\n";
  return out;
}

// Must close the script: ScriptFirstLine jumps to ERROR when no directory was given, while a
// normal run leaves by GOTO END before reaching that text.
std::string ScriptTrailer() {
  return "GOTO END\r\n"
         ":ERROR\r\n"
         "ECHO Specify the backup directory on the command line\r\n"
         "PAUSE\r\n"
         ":END\r\n"
         "EXIT\r\n";
}

// --- Reading --------------------------------------------------------------------------------
const common::KeywordEntry* ControlFileKeywords() { return kControlKeywords; }

LONG ParseControlLine(std::string_view line, ControlRecord& record) {
  record = ControlRecord{};
  std::string_view value;
  LONG id = common::MatchKeyword(line, kControlKeywords, &value);
  if (id == kControlUnknown || id == kControlComment) {
    record.id = id;
    return id;
  }
  // Parsed into a local so that a line failing halfway leaves the caller an empty record with the
  // unknown id, not a half-filled one.
  ControlRecord parsed;
  parsed.id = ParseRecordFields(id, value, parsed);
  if (parsed.id == kControlUnknown) {
    record.id = kControlUnknown;
    return kControlUnknown;
  }
  record = std::move(parsed);
  return record.id;
}

// FILE and EA lines share their first four fields. FILE 20,120,"00000007.DAT","C:\A B" splits into
// FILE, 20, 120 and 00000007.DAT, and the last of these is returned.
std::optional<std::string> DataFileOfLine(std::string_view line) {
  FieldSplitter fields(line);
  auto first = fields.Next(kFieldDelimiters);
  auto second = fields.Next(kFieldDelimiters);
  auto third = fields.Next(kPathDelimiters);
  auto fourth = fields.Next(kPathDelimiters);
  if (!first || !second || !third || !fourth) return std::nullopt;
  // Only FILE and EA records name data files: a header or comment whose
  // text holds commas must never name a file to delete.
  if (!EqualsIgnoringCase(*first, "FILE") && !EqualsIgnoringCase(*first, "EA")) return std::nullopt;
  // Only the name and extension count: the file is looked for beside the
  // control file whatever directory the field names.
  std::string_view name = TrimTrailingBlanks(NameAndExtension(*fourth));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

// --- Line reader --------------------------------------------------------------------------
BOOL ControlFileReader::Fill() {
  if (ended_) return FALSE;
  // Drops what ReadLine has used up, so the buffer holds just the unread rest and the next chunk.
  buffer_.erase(0, position_);
  position_ = 0;
  const size_t old = buffer_.size();
  constexpr ULONG kChunk = 65536;
  buffer_.resize(old + kChunk);
  ULONG actual = 0;
  APIRET rc = DosRead(file_, buffer_.data() + old, kChunk, &actual);
  // Cuts the buffer back to the bytes that arrived. A failed read adds none but keeps the unread
  // rest.
  buffer_.resize(old + (rc == NO_ERROR ? actual : 0));
  if (rc != NO_ERROR) readError_ = rc;
  // A read of no bytes is the end of the file. An error ends reading too, and readError_ lets the
  // caller tell the two apart.
  if (rc != NO_ERROR || actual == 0) ended_ = TRUE;
  return buffer_.size() > old;
}

BOOL ControlFileReader::ReadLine(std::string& line) {
  line.clear();
  // The most one call returns. A longer line comes back in pieces, the next call going on where
  // this one stopped.
  const size_t limit = kControlLineSize - 1;
  for (;;) {
    const size_t available = buffer_.size() - position_;
    std::string_view rest(buffer_.data() + position_, available);
    size_t newline = rest.substr(0, limit).find('\n');
    // A line is ready when its newline is within reach, when a full piece is buffered, or when the
    // file has ended with an unfinished last line.
    if (newline != std::string_view::npos || available >= limit || (ended_ && available > 0)) {
      size_t take = newline != std::string_view::npos ? newline + 1 : std::min(available, limit);
      line.assign(rest.substr(0, take));
      position_ += take;
      break;
    }
    if (!Fill()) {
      // A failed Fill has set ended_, so if bytes are left the next turn of the loop hands them
      // out as the last line.
      if (buffer_.size() - position_ == 0) return FALSE;
    }
  }
  // The line end turns into blanks and the length stays. An empty line thus returns as blanks with
  // TRUE, and FALSE is kept for the end.
  for (size_t i = line.size(); i > 0 && (line[i - 1] == '\r' || line[i - 1] == '\n'); --i) line[i - 1] = ' ';
  return TRUE;
}

}  // namespace wddesk
