#include "config_sys.h"

#include <algorithm>
#include <utility>

#include "common/keywords.h"
#include "dos/atomic_file.h"
#include "dos/dos.h"
#include "file_utilities.h"
#include "path_names.h"
#include "text_file.h"

namespace wddesk {
namespace {

using common::KeywordEntry;

enum ConfigKeyword : LONG { kUserIni = 0, kSystemIni = 1, kRestartObjects = 2 };

constexpr KeywordEntry kConfigKeywords[] = {
    {"USER_INI", kUserIni, " =\t"},
    {"SYSTEM_INI", kSystemIni, " =\t"},
    {"RESTARTOBJECTS", kRestartObjects, " =\t"},
    {"", 0, ""},
};

std::string_view SkipBlanks(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool BeginsWithSet(std::string_view text) {
  return text.size() >= 3 && (text[0] == 'S' || text[0] == 's') && (text[1] == 'E' || text[1] == 'e') &&
         (text[2] == 'T' || text[2] == 't');
}

APIRET ClearReadOnly(const std::string& path, ULONG& attributes) {
  FILESTATUS3 status{};
  if (APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status)) return rc;
  attributes = status.attrFile;
  if (!(attributes & FILE_READONLY)) return NO_ERROR;
  status.attrFile = FILE_NORMAL;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, DSPI_WRTTHRU);
}

ConfigSysRenameStep& RenameStep() {
  static ConfigSysRenameStep step;
  return step;
}

APIRET RenameOverConfigSys(const std::string& temporary, const std::string& configSys) {
  if (RenameStep()) return RenameStep()(temporary, configSys);
  return os2::dos::ReplaceFile(temporary, configSys);
}

void RestoreAttributes(const std::string& path, ULONG attributes) {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return;
  status.attrFile = attributes & ~FILE_DIRECTORY;
  DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, DSPI_WRTTHRU);
}

}  // namespace

std::string_view ConfigSysStatement(std::string_view line) {
  std::string_view text = SkipBlanks(line);
  if (BeginsWithSet(text)) text = SkipBlanks(text.substr(3));
  return text;
}

std::string RewriteProfileLines(std::string_view configSys, std::string_view userProfile,
                                std::string_view systemProfile) {
  std::string result;
  result.reserve(configSys.size() + 128);
  bool restartObjectsSeen = false;
  for (std::string_view line : SplitLines(configSys)) {
    const LONG id = common::MatchKeyword(ConfigSysStatement(line), kConfigKeywords, nullptr);
    if (id == kUserIni && !userProfile.empty()) {
      result.append("SET USER_INI=").append(userProfile).append(kLineEnd);
      continue;
    }
    if (id == kSystemIni && !systemProfile.empty()) {
      result.append("SET SYSTEM_INI=").append(systemProfile).append(kLineEnd);
      continue;
    }
    if (id == kRestartObjects) restartObjectsSeen = true;
    result.append(line).append(kLineEnd);
  }
  if (!restartObjectsSeen) result.append(kRestartObjectsLine).append(kLineEnd);
  return result;
}

BootProfiles ReadBootProfiles() {
  std::string text;
  if (ReadTextFile(OnBootDrive(kConfigSysName), text) != NO_ERROR) return {};
  return BootProfilesOf(text);
}

BootProfiles BootProfilesOf(std::string_view configSys) {
  BootProfiles boot;
  for (std::string_view line : SplitLines(configSys)) {
    const std::string_view statement = ConfigSysStatement(line);
    const LONG id = common::MatchKeyword(statement, kConfigKeywords, nullptr);
    if (id != kUserIni && id != kSystemIni) continue;
    const size_t equals = statement.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view value = statement.substr(equals + 1);
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
    value = value.substr(0, value.find_last_not_of(" \t") + 1);
    (id == kUserIni ? boot.userProfile : boot.systemProfile) = std::string(value);
  }
  return boot;
}

APIRET ReplaceConfigSysProfiles(std::string_view userProfile, std::string_view systemProfile) {
  std::string text;
  if (ReadTextFile(OnBootDrive(kConfigSysName), text) != NO_ERROR) return ERROR_ACCESS_DENIED;
  return ReplaceConfigSysText(RewriteProfileLines(text, userProfile, systemProfile));
}

APIRET ReplaceConfigSysText(std::string_view newText) {
  const std::string configSys = OnBootDrive(kConfigSysName);
  const std::string temporary = OnBootDrive(kConfigSysTemporaryName);
  DeleteFiles(temporary);
  if (CreateTextFile(temporary, newText) != NO_ERROR) {
    DeleteFiles(temporary);
    return ERROR_ACCESS_DENIED;
  }
  // The rename replaces CONFIG.SYS in one step, so there is no moment
  // without one; only a read-only bit stands in its way.
  ULONG attributes = 0;
  APIRET rc = ClearReadOnly(configSys, attributes);
  if (rc == NO_ERROR) rc = RenameOverConfigSys(temporary, configSys);
  if (rc == NO_ERROR) return NO_ERROR;
  DeleteFiles(temporary);
  if (attributes & FILE_READONLY) RestoreAttributes(configSys, attributes);
  return rc;
}

void SetConfigSysRenameStep(ConfigSysRenameStep step) { RenameStep() = std::move(step); }

}  // namespace wddesk
