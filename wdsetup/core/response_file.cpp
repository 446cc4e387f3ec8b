#include "response_file.h"

#include <cctype>

#include "common/keywords.h"
#include "dos/os2err.h"
#include "engine/text_file.h"

namespace wdsetup {
namespace {

using common::KeywordEntry;

enum ResponseKey : LONG { kInstallFiles, kBuildObjects, kWendaro, kObjectManager, kObjectEditor, kOnlineReference };

constexpr KeywordEntry kResponseKeys[] = {
    {"InstallFiles", kInstallFiles, " =\t\","},       {"BuildObjects", kBuildObjects, " =\t\","},
    {"Wendaro", kWendaro, " =\t\","},                 {"ObjectManager", kObjectManager, " =\t\","},
    {"ObjectEditor", kObjectEditor, " =\t\","},       {"OnlineReference", kOnlineReference, " =\t\","},
    {"", 0, ""},
};

bool IsYes(std::string_view value) {
  if (!value.empty() && value[0] == '1') return true;
  if (value.size() < 3) return false;
  auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  return upper(value[0]) == 'Y' && upper(value[1]) == 'E' && upper(value[2]) == 'S';
}

bool* OptionOf(LONG key, InstallOptions& options) {
  switch (key) {
    case kInstallFiles: return &options.copyFiles;
    case kBuildObjects: return &options.buildObjects;
    case kWendaro: return &options.workplaceManager;
    case kObjectManager: return &options.objectManager;
    case kObjectEditor: return &options.objectEditor;
    case kOnlineReference: return &options.onlineReference;
    default: return nullptr;
  }
}

}  // namespace

void ApplyResponseText(std::string_view text, InstallOptions& options) {
  for (std::string_view line : wddesk::SplitLines(text)) {
    std::string_view value;
    if (bool* option = OptionOf(common::MatchKeyword(line, kResponseKeys, &value), options)) *option = IsYes(value);
  }
}

APIRET ReadResponseFile(std::string_view path, InstallOptions& options) {
  std::string text;
  if (APIRET rc = wddesk::ReadTextFile(path, text)) return rc;
  ApplyResponseText(text, options);
  return NO_ERROR;
}

}  // namespace wdsetup
