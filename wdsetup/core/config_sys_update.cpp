/*
 * Computes the new CONFIG.SYS text line by line and puts it on the boot drive. RewriteConfigSys
 * drops the restart lines of an earlier run, hands the other lines to RewriteLine and appends what
 * LinesSeen shows to be missing. A directory that an earlier run put in front of a list is taken
 * out before it is put there again, so repeated runs do not lengthen the list. UpdateConfigSys
 * does the file work in a fixed order: read, rewrite, write the copy, replace CONFIG.SYS.
 */
#include "config_sys_update.h"

#include <algorithm>

#include "common/keywords.h"
#include "dos/paths.h"
#include "dos/os2err.h"
#include "engine/config_sys.h"
#include "engine/file_utilities.h"
#include "engine/path_names.h"
#include "engine/text_file.h"

namespace wdsetup {
namespace {

using common::KeywordEntry;
using os2::dos::UpperName;

enum ConfigKeyword : LONG { kLibpath, kPath, kDpath, kHelp, kBookshelf, kRestartObjects, kWdpini };

// DPATH and BOOKSHELF are matched but have no case in RewriteLine, so their lines are copied as
// they stand. The empty entry ends the table.
constexpr KeywordEntry kConfigKeywords[] = {
    {"LIBPATH", kLibpath, " =\t"},   {"PATH", kPath, " =\t"},
    {"DPATH", kDpath, " =\t"},       {"HELP", kHelp, " =\t"},
    {"BOOKSHELF", kBookshelf, " =\t"}, {"RESTARTOBJECTS", kRestartObjects, " =\t"},
    {"WDPINI", kWdpini, " =\t"},     {"", 0, ""},
};

constexpr char kRestartObjectsLine[] = "SET RESTARTOBJECTS=STARTUPFOLDERSONLY";

// Compares a beginning, not the whole line, so a restart line with blanks or other text behind it
// is still recognised.
bool BeginsWithIgnoringCase(std::string_view line, std::string_view start) {
  return line.size() >= start.size() && UpperName(line.substr(0, start.size())) == UpperName(start);
}

bool IsRestartLine(std::string_view line, const RestartLines& lines) {
  return BeginsWithIgnoringCase(line, lines.copyDlls) || BeginsWithIgnoringCase(line, lines.restoreConfig);
}

LONG MatchConfigLine(std::string_view line, std::string_view& value) {
  return common::MatchKeyword(wddesk::ConfigSysStatement(line), kConfigKeywords, &value);
}

// The value without the first "<directory>;" (case ignored) and without
// trailing line-end characters.
std::string WithoutDirectory(std::string_view value, std::string_view directory) {
  std::string text(value);
  // The ";" belongs to the search text, so C:\KSY\BIN is not found inside C:\KSY\BIN2;.
  const std::string wanted = UpperName(directory) + ";";
  // The position found in the upper-case copy is applied to the original text, so this relies on
  // UpperName keeping the length.
  const size_t at = UpperName(text).find(wanted);
  if (at != std::string::npos) text.erase(at, wanted.size());
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// The directory list line with `first` in front; a value holding "=" (SET
// LIBPATHSTRICT=T, which the keyword matches as a prefix) is not a list.
bool RewriteList(std::string& out, std::string_view prefix, std::string_view value, std::string_view first,
                 std::string_view alsoRemoved = {}) {
  if (value.find('=') != std::string_view::npos) return false;
  // For HELP with target C:\KSY, the value "C:\OS2\HELP;C:\KSY\BIN;" first loses the BIN entry,
  // then any HELP entry of the target, and comes out as "SET HELP=C:\KSY\HELP;C:\OS2\HELP;".
  std::string rest = alsoRemoved.empty() ? std::string(value) : WithoutDirectory(value, alsoRemoved);
  rest = WithoutDirectory(rest, first);
  out.append(prefix).append(first).append(";").append(rest);
  return true;
}

struct LinesSeen {
  bool restartObjects = false;
  bool wdpini = false;
};

// Appends the line as it is to be written (without its line end).
void RewriteLine(std::string& out, std::string_view line, const InstallPaths& paths, LinesSeen& seen) {
  std::string_view value;
  // A case returns once it has written its line. A list that RewriteList refuses leaves the switch
  // with nothing appended yet, so the original line can be copied below.
  switch (MatchConfigLine(line, value)) {
    case kLibpath:
      if (RewriteList(out, "LIBPATH=", value, paths.dll)) return;
      break;
    case kPath:
      if (RewriteList(out, "SET PATH=", value, paths.bin)) return;
      break;
    case kHelp:
      if (RewriteList(out, "SET HELP=", value, paths.help, paths.bin)) return;
      break;
    case kRestartObjects:
      // The old value is discarded whatever it was; the flag keeps RewriteConfigSys from appending
      // a second such line.
      seen.restartObjects = true;
      out.append(kRestartObjectsLine);
      return;
    case kWdpini:
      seen.wdpini = true;
      out.append("SET WDPINI=").append(paths.target);
      return;
    default:
      break;
  }
  out.append(line);
}

}  // namespace

// The second line puts back a text that holds neither line, so the pair removes itself from
// CONFIG.SYS once it has run.
RestartLines ComposeRestartLines(const InstallPaths& paths) {
  return RestartLines{
      "RUN=\\OS2\\XCOPY.EXE " + paths.temp + "\\*.DLL " + paths.dll,
      "RUN=\\OS2\\XCOPY.EXE " + wddesk::OnBootDrive(kConfigKsyName) + " " +
          wddesk::OnBootDrive(wddesk::kConfigSysName),
  };
}

bool LibpathHolds(std::string_view configSys, std::string_view dllDirectory) {
  for (std::string_view line : wddesk::SplitLines(configSys)) {
    std::string_view value;
    if (MatchConfigLine(line, value) != kLibpath) continue;
    return UpperName(value).find(UpperName(dllDirectory)) != std::string::npos;
  }
  return false;
}

std::string RewriteConfigSys(std::string_view configSys, const InstallPaths& paths, bool dllsWaiting) {
  const RestartLines restart = ComposeRestartLines(paths);
  std::string out;
  out.reserve(configSys.size() + 512);
  LinesSeen seen;
  for (std::string_view line : wddesk::SplitLines(configSys)) {
    // Dropped even when DLLs are waiting: the lines are appended afresh at the end, so they never
    // pile up.
    if (IsRestartLine(line, restart)) continue;
    RewriteLine(out, line, paths, seen);
    out.append(wddesk::kLineEnd);
  }
  if (!seen.restartObjects) out.append(kRestartObjectsLine).append(wddesk::kLineEnd);
  if (!seen.wdpini) out.append("SET WDPINI=").append(paths.target).append(wddesk::kLineEnd);
  if (dllsWaiting) {
    // The DLL copy stands before the line that restores CONFIG.SYS, so the request to copy is not
    // withdrawn ahead of the copy itself.
    out.append(restart.copyDlls).append(wddesk::kLineEnd);
    out.append(restart.restoreConfig).append(wddesk::kLineEnd);
  }
  return out;
}

std::string WithoutRestartLines(std::string_view configSys, const RestartLines& lines) {
  std::string out;
  out.reserve(configSys.size());
  for (std::string_view line : wddesk::SplitLines(configSys)) {
    if (IsRestartLine(line, lines)) continue;
    out.append(line).append(wddesk::kLineEnd);
  }
  return out;
}

ULONG UpdateConfigSys(const InstallPaths& paths, bool dllsWaiting) {
  std::string current;
  if (wddesk::ReadTextFile(wddesk::OnBootDrive(wddesk::kConfigSysName), current) != NO_ERROR) return 1;
  const std::string updated = RewriteConfigSys(current, paths, dllsWaiting);
  // The copy that the second restart line puts back exists before
  // CONFIG.SYS names it.
  const std::string configKsy = wddesk::OnBootDrive(kConfigKsyName);
  wddesk::DeleteFiles(configKsy);
  // The copy is made from the updated text, not the current one, so the new directories survive
  // the restore. A failure here returns before CONFIG.SYS is touched.
  if (wddesk::CreateTextFile(configKsy, WithoutRestartLines(updated, ComposeRestartLines(paths))) != NO_ERROR)
    return 1;
  return wddesk::ReplaceConfigSysText(updated) == NO_ERROR ? 0 : 1;
}

}  // namespace wdsetup
