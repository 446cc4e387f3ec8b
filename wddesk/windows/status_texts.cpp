#include "status_texts.h"

#include "engine/strings.h"

namespace wddesk::windows {

namespace {

struct StatusText {
  ULONG id;
  ULONG text;
};

constexpr StatusText kStatusTexts[] = {
    {7529, kStrNewDesktopDescription},   {7512, kStrStatusBackup},
    {7511, kStrStatusRestore},           {7530, kStrStatusRename},
    {7527, kStrStatusDiscover},          {7528, kStrStatusSwitchIcon},
    {7509, kStrStatusDeleteButton},      {7524, kStrStatusDeleteWorkplace},
    {7525, kStrStatusRemoveArchive},     {7518, kStrStatusReadResponseFile},
    {7519, kStrStatusSaveResponseFile},  {7501, kStrStatusAdditionalFiles},
    {7515, kStrStatusArchiveLocation},   {7506, kStrStatusArchiveList},
    {7523, kStrStatusOnlineList},        {7516, kStrStatusPreferences},
    {7520, kStrStatusLogFile},           {7526, kStrStatusDisableLog},
    {7521, kStrStatusUpdateConfiguration}, {7522, kStrStatusReset},
    {7507, kStrStatusGeneralHelp},       {7514, kStrStatusProductInformation},
    {111, kStrStatusHelpIndex},          {115, kStrStatusHelpContents},
    {113, kStrStatusKeysHelp},           {114, kStrStatusUsingHelp},
};

}  // namespace

std::optional<ULONG> StatusTextId(ULONG commandOrControlId) {
  for (const StatusText& entry : kStatusTexts)
    if (entry.id == commandOrControlId) return entry.text;
  return std::nullopt;
}

}  // namespace wddesk::windows
