#include "archive_verify.h"

#include <cstring>
#include <span>

#include "dos/dos.h"
#include "dos/ealist.h"
#include "path_names.h"

namespace wddesk {
namespace {

// A profile file starts with 0xFFFFFFFF, the first application's offset
// and the file's total length.
constexpr size_t kProfileHeaderSize = 20;

// The whole of a file, or the error of opening or reading it.
APIRET ReadWholeFile(std::string_view path, std::string& contents) {
  contents.clear();
  HFILE file = 0;
  ULONG action = 0;
  if (APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                          OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE))
    return rc;
  APIRET rc = NO_ERROR;
  char chunk[65536];
  for (;;) {
    ULONG got = 0;
    rc = DosRead(file, chunk, sizeof chunk, &got);
    if (rc != NO_ERROR || got == 0) break;
    contents.append(chunk, got);
  }
  DosClose(file);
  return rc;
}

// The lines of a control file, each with its line end turned into blanks
// as the restore's reader does; `whole` is false for a last line without
// its line feed.
struct ControlLine {
  std::string text;
  bool whole = true;
};

std::vector<ControlLine> SplitLines(std::string_view contents) {
  std::vector<ControlLine> lines;
  size_t start = 0;
  while (start < contents.size()) {
    const size_t end = contents.find('\n', start);
    ControlLine line;
    line.whole = end != std::string_view::npos;
    line.text = contents.substr(start, line.whole ? end + 1 - start : std::string_view::npos);
    for (size_t i = line.text.size(); i > 0 && (line.text[i - 1] == '\r' || line.text[i - 1] == '\n'); --i)
      line.text[i - 1] = ' ';
    start = line.whole ? end + 1 : contents.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

class Verifier {
 public:
  Verifier(std::string_view controlFile, std::string_view archiveLocation)
      : controlFile_(controlFile), location_(archiveLocation), name_(SplitPath(controlFile).fileName) {
    name_ += SplitPath(controlFile).extension;
  }

  ArchiveVerification Run();

 private:
  void Problem(APIRET code, std::string text);
  void CheckLines(const std::vector<ControlLine>& lines);
  void CheckRecord(const ControlRecord& record);
  void CheckFileData(const ControlRecord& record, std::string_view dataPath, ULONG length);
  void CheckEaData(const ControlRecord& record, std::string_view dataPath, ULONG length);
  bool IsProfile(std::string_view path) const {
    return (!userProfile_.empty() && SamePath(path, userProfile_)) ||
           (!systemProfile_.empty() && SamePath(path, systemProfile_));
  }

  std::string controlFile_, location_, name_;
  std::string userProfile_, systemProfile_;
  ArchiveVerification result_;
};

void Verifier::Problem(APIRET code, std::string text) {
  if (result_.code == NO_ERROR) result_.code = code;
  result_.problems.push_back({code, std::move(text)});
}

ArchiveVerification Verifier::Run() {
  std::string contents;
  if (APIRET rc = ReadWholeFile(controlFile_, contents)) {
    Problem(rc, name_ + ": cannot be read (error " + std::to_string(rc) + ")");
    return result_;
  }
  if (contents.empty()) {
    Problem(ERROR_INVALID_DATA, name_ + ": unfinished set (the control file is empty)");
    return result_;
  }
  CheckLines(SplitLines(contents));
  return result_;
}

void Verifier::CheckLines(const std::vector<ControlLine>& lines) {
  bool seen[kControlConfigSys + 1] = {};
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = name_ + " line " + std::to_string(i + 1);
    if (!lines[i].whole) Problem(ERROR_INVALID_DATA, where + ": cut short (no line end)");
    if (lines[i].text.size() > kControlLineSize - 1) {
      Problem(ERROR_INVALID_DATA, where + ": longer than a restore reads");
      continue;
    }
    ControlRecord record;
    const LONG id = ParseControlLine(lines[i].text, record);
    if (id == kControlUnknown) {
      // A line that begins with a record keyword but does not read as one.
      std::string_view value;
      if (common::MatchKeyword(lines[i].text, ControlFileKeywords(), &value) > kControlComment)
        Problem(ERROR_INVALID_DATA, where + ": damaged record");
      continue;
    }
    if (id <= kControlComment) continue;
    seen[id] = true;
    if (id == kControlUserProfile) userProfile_ = record.path;
    if (id == kControlSystemProfile) systemProfile_ = record.path;
    if (id == kControlDir || id == kControlFile || id == kControlEa) CheckRecord(record);
  }
  const std::pair<LONG, const char*> headers[] = {{kControlDesktop, "DESKTOP"},
                                                  {kControlUserProfile, "USERPROFILE"},
                                                  {kControlSystemProfile, "SYSTEMPROFILE"},
                                                  {kControlConfigSys, "CONFIGSYS"}};
  for (const auto& [id, keyword] : headers)
    if (!seen[id]) Problem(ERROR_INVALID_DATA, name_ + ": no " + keyword + " line");
}

void Verifier::CheckRecord(const ControlRecord& record) {
  if (record.id == kControlDir) return;
  const std::string dataPath = JoinPath(location_, record.dataFile);
  FILESTATUS3 status{};
  if (APIRET rc = DosQueryPathInfo(dataPath, FIL_STANDARD, &status, sizeof status)) {
    Problem(rc == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : rc,
            record.dataFile + " (" + record.path + "): missing (error " + std::to_string(rc) + ")");
    return;
  }
  if (record.id == kControlFile)
    CheckFileData(record, dataPath, status.cbFile);
  else
    CheckEaData(record, dataPath, status.cbFile);
}

void Verifier::CheckFileData(const ControlRecord& record, std::string_view dataPath, ULONG length) {
  const std::string what = record.dataFile + " (" + record.path + ")";
  if (IsProfile(record.path)) {
    std::string data;
    ULONG signature = 0, total = 0;
    if (ReadWholeFile(dataPath, data) == NO_ERROR && data.size() >= kProfileHeaderSize) {
      std::memcpy(&signature, data.data(), sizeof signature);
      std::memcpy(&total, data.data() + 8, sizeof total);
    }
    if (signature != 0xFFFFFFFF || total != data.size())
      Problem(ERROR_INVALID_DATA, what + ": not a whole profile");
    return;
  }
  const bool fits = length <= record.size && record.size - length < kLargestAllocationUnit;
  if (!fits)
    Problem(ERROR_INVALID_DATA,
            what + ": " + std::to_string(length) + " bytes, recorded " + std::to_string(record.size));
}

void Verifier::CheckEaData(const ControlRecord& record, std::string_view dataPath, ULONG length) {
  const std::string what = record.dataFile + " (extended attributes of " + record.path + ")";
  if (length != record.size) {
    Problem(ERROR_INVALID_DATA,
            what + ": " + std::to_string(length) + " bytes, recorded " + std::to_string(record.size));
    return;
  }
  std::string data;
  os2::dos::EaSet eas;
  ULONG total = 0;
  if (ReadWholeFile(dataPath, data) == NO_ERROR && data.size() >= sizeof total)
    std::memcpy(&total, data.data(), sizeof total);
  const auto block = std::as_bytes(std::span<const char>(data));
  if (total != data.size() || os2::dos::DecodeFea2List(block, eas) != NO_ERROR)
    Problem(ERROR_EA_LIST_INCONSISTENT, what + ": not a valid attribute list");
}

}  // namespace

ArchiveVerification VerifyArchiveSet(std::string_view controlFile, std::string_view archiveLocation) {
  return Verifier(controlFile, archiveLocation).Run();
}

APIRET SummarizeArchiveSet(std::string_view controlFile, std::string_view archiveLocation,
                           ArchiveSetSummary& summary) {
  summary = {};
  std::string contents;
  if (APIRET rc = ReadWholeFile(controlFile, contents)) return rc;
  summary.finished = !contents.empty();
  for (const ControlLine& line : SplitLines(contents)) {
    ControlRecord record;
    switch (ParseControlLine(line.text, record)) {
      case kControlDesktop: summary.desktopDirectory = record.path; break;
      case kControlUserProfile: summary.userProfile = record.path; break;
      case kControlSystemProfile: summary.systemProfile = record.path; break;
      case kControlDir: ++summary.items; break;
      case kControlFile:
      case kControlEa: {
        if (record.id == kControlFile) ++summary.items;
        FILESTATUS3 status{};
        if (DosQueryPathInfo(JoinPath(archiveLocation, record.dataFile), FIL_STANDARD, &status, sizeof status) ==
            NO_ERROR)
          summary.bytes += status.cbFile;
        break;
      }
      default: break;
    }
  }
  return NO_ERROR;
}

}  // namespace wddesk
