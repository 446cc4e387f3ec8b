// The resources of WDOBJCLS: its string table, the Selector menu and the
// class icon. The module exports the table as "WendaroResources".
#include <algorithm>
#include <cstring>

#include "dos/resources.h"
#include "manager_strings.h"
#include "pm/pmbase.h"

namespace {

#define OM_STRING(id, text) {RT_STRING, id, text, sizeof(text)}

// The Selector menu: its one item, id and text with its mnemonic.
constexpr char kSelectorMenu[] = "25864\tSe~lector";

// The class icon: the window layer draws the project's own picture for a
// pointer resource it cannot read as an icon, so a name is enough here.
constexpr char kClassIconMarker[] = "KSObjMan class icon";

}  // namespace

extern "C" __attribute__((visibility("default"))) const ResourceEntry WendaroResources[] = {
    OM_STRING(128, "Object Manager"),
    OM_STRING(129, "Object Manager"),
    OM_STRING(134, "You are about to delete\n\r%s\n\rAre you sure? "),
    OM_STRING(135, "You are about to delete\n\r%s\n\ralong with its entire contents. Are you sure? "),
    OM_STRING(136, "Deleting your active desktop can be fatal."),
    OM_STRING(137, "Deleting an inactive desktop can cause side effectson the active Desktop. Are you sure?"),
    OM_STRING(138, "Save As"),
    OM_STRING(139, "Object Save"),
    OM_STRING(140, "*.OMF"),
    OM_STRING(141, "Cannot open output file."),
    OM_STRING(142, "The file exists.  Do you want to append to it? Answer NO to overwrite the file."),
    OM_STRING(143, "ICONPATH"),
    OM_STRING(144, "SAVEPATH"),
    OM_STRING(145, "Paths"),
    OM_STRING(146, "Selector"),
    OM_STRING(147, "wdobjcls.hlp"),
    {RT_MENU, 25863, kSelectorMenu, sizeof(kSelectorMenu)},
    {RT_POINTER, 300, kClassIconMarker, sizeof(kClassIconMarker)},
    {0, 0, nullptr, 0},
};

namespace wdobjcls {
namespace {
HMODULE stringModule = 0;

LONG LoadCompiledString(ULONG id, LONG bufferSize, char* buffer) {
  if (!buffer || bufferSize <= 0) return 0;
  for (const ResourceEntry* entry = WendaroResources; entry->type != 0; ++entry) {
    if (entry->type != RT_STRING || entry->id != id) continue;
    auto* text = static_cast<const char*>(entry->data);
    size_t length = std::min<size_t>(std::strlen(text), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<LONG>(length);
  }
  return 0;
}
}  // namespace

void SetStringModule(HMODULE module) { stringModule = module; }

LONG LoadManagerString(ULONG id, LONG bufferSize, char* buffer) {
  if (stringModule) return WinLoadString(0, stringModule, id, bufferSize, buffer);
  return LoadCompiledString(id, bufferSize, buffer);
}

std::string ManagerString(ULONG id, const char* fallback) {
  char buffer[512];
  if (LoadManagerString(id, sizeof buffer, buffer) == 0) return fallback;
  return buffer;
}

}  // namespace wdobjcls
