#include "archive_report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/os2err.h"
#include "engine/archive_store.h"
#include "engine/archive_verify.h"
#include "engine/path_names.h"
#include "exit_codes.h"
#include "settings/workplace_settings.h"

namespace wddesk {
namespace {

std::string Location(const WorkplaceSettings& settings) { return settings.ArchiveLocation().value_or(""); }

std::string BareName(std::string_view path) {
  const PathParts parts = SplitPath(path);
  return parts.fileName + parts.extension;
}

std::string WrittenAt(const ListedArchiveSet& set) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + set.date.year, unsigned{set.date.month},
                unsigned{set.date.day}, unsigned{set.time.hours}, unsigned{set.time.minutes},
                2u * set.time.twosecs);
  return text;
}

// The sets of the location, newest first; false (said on stderr) when it
// cannot be listed. A location that does not exist holds no sets.
bool ListedSets(const WorkplaceSettings& settings, std::vector<ListedArchiveSet>& sets) {
  const APIRET rc = ListArchiveSets(settings, sets);
  if (rc != NO_ERROR && rc != ERROR_PATH_NOT_FOUND) {
    std::fprintf(stderr, "wddesk: the archive location %s cannot be listed (error %lu)\n", Location(settings).c_str(),
                 static_cast<unsigned long>(rc));
    return false;
  }
  return true;
}

void PrintSet(const WorkplaceSettings& settings, const ListedArchiveSet& set, const std::string& number) {
  ArchiveSetSummary summary;
  SummarizeArchiveSet(set.controlFile, Location(settings), summary);
  std::printf("%3s  %s  %s  %s  %s  %s  %lu items  %lu bytes\n", number.c_str(), BareName(set.controlFile).c_str(),
              WrittenAt(set).c_str(), summary.desktopDirectory.c_str(), summary.userProfile.c_str(),
              summary.systemProfile.c_str(), static_cast<unsigned long>(summary.items),
              static_cast<unsigned long>(summary.bytes));
}

}  // namespace

int ListArchiveSetsCommand(const WorkplaceSettings& settings) {
  std::vector<ListedArchiveSet> sets;
  if (!ListedSets(settings, sets)) return kExitNotStarted;
  std::printf("Archive sets in %s, newest first:\n", Location(settings).c_str());
  if (sets.empty())
    std::printf(settings.CheckArchiveLocation() == NO_ERROR ? "  none\n" : "  none (no such directory)\n");
  ULONG number = 0;
  for (const ListedArchiveSet& set : sets)
    if (set.finished) PrintSet(settings, set, std::to_string(number++));
  for (const ListedArchiveSet& set : sets)
    if (!set.finished)
      std::printf("  -  %s  %s  unfinished\n", BareName(set.controlFile).c_str(), WrittenAt(set).c_str());
  return kExitDone;
}

int VerifyArchiveSetCommand(const WorkplaceSettings& settings, ULONG generation) {
  std::vector<ListedArchiveSet> sets;
  if (!ListedSets(settings, sets)) return kExitNotStarted;
  std::erase_if(sets, [](const ListedArchiveSet& set) { return !set.finished; });
  if (generation >= sets.size()) {
    std::fprintf(stderr, "wddesk: there is no archive set %lu in %s (%zu finished sets)\n",
                 static_cast<unsigned long>(generation), Location(settings).c_str(), sets.size());
    return kExitNotStarted;
  }
  const std::string& controlFile = sets[generation].controlFile;
  const ArchiveVerification checked = VerifyArchiveSet(controlFile, Location(settings));
  for (const ArchiveProblem& problem : checked.problems) std::printf("%s\n", problem.text.c_str());
  if (checked.code != NO_ERROR) return kExitFailed;
  std::printf("%s: the set reads whole\n", BareName(controlFile).c_str());
  return kExitDone;
}

}  // namespace wddesk
