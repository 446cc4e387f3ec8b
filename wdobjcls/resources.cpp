// The resources of WDOBJCLS: its string table, the Selector menu and the
// class icon. The module exports the table as "WendaroResources".
#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/resources.h"
#include "manager_strings.h"
#include "pm/pmbase.h"

namespace {

#define OM_STRING(id, text) {RT_STRING, id, text, sizeof(text)}

// The Selector menu: its one item, id and text with its mnemonic.
constexpr char kSelectorMenu[] = "25864\tSe~lector";

// The class icon: an OS/2 colour icon (CI), 32x32 at 24 bits, drawn here
// (a lens over a page) and laid out as the format keeps it: the mask
// header, the colour header, the XOR and AND masks, the colour rows, all
// rows bottom-up.
std::vector<unsigned char> DrawClassIcon() {
  constexpr int kSide = 32, kMaskRow = 4, kColourRow = kSide * 3;
  constexpr int kHeader = 14 + 16, kMaskHeader = kHeader + 2 * 4;
  constexpr int kMaskAt = kMaskHeader + kHeader, kColourAt = kMaskAt + kMaskRow * kSide * 2;
  std::vector<unsigned char> icon(kColourAt + kColourRow * kSide, 0);
  auto put16 = [&](int at, unsigned value) { icon[at] = value & 0xFF, icon[at + 1] = value >> 8 & 0xFF; };
  auto put32 = [&](int at, unsigned value) { put16(at, value & 0xFFFF), put16(at + 2, value >> 16); };
  auto header = [&](int at, int height, int bits, int pixels) {
    icon[at] = 'C', icon[at + 1] = 'I';
    put32(at + 10, pixels);
    put32(at + 14, 16), put32(at + 18, kSide), put32(at + 22, height), put16(at + 26, 1), put16(at + 28, bits);
  };
  header(0, kSide * 2, 1, kMaskAt);
  icon[kHeader + 4] = icon[kHeader + 5] = icon[kHeader + 6] = 0xFF;  // palette: black, white
  header(kMaskHeader, kSide, 24, kColourAt);
  for (int y = 0; y < kSide; ++y) {
    int row = kSide - 1 - y;
    for (int x = 0; x < kSide; ++x) {
      int dx = x - 13, dy = y - 13;
      bool lens = dx * dx + dy * dy <= 81, rim = lens && dx * dx + dy * dy >= 56;
      bool handle = x >= 19 && y >= 19 && x <= 29 && y <= 29 && (x - y) * (x - y) <= 4;
      bool page = x >= 4 && x <= 22 && y >= 2 && y <= 26;
      unsigned colour = rim || handle ? 0x404040 : lens ? 0x9CC8F0 : page ? 0xFFFFFF : 0;
      if (!rim && !handle && !lens && !page) {
        icon[kMaskAt + (kSide + row) * kMaskRow + x / 8] |= 0x80 >> (x % 8);  // AND set: see through
        continue;
      }
      int at = kColourAt + row * kColourRow + x * 3;
      icon[at] = colour & 0xFF, icon[at + 1] = colour >> 8 & 0xFF, icon[at + 2] = colour >> 16 & 0xFF;
    }
  }
  return icon;
}

const std::vector<unsigned char>& ClassIcon() {
  static const std::vector<unsigned char> icon = DrawClassIcon();
  return icon;
}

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
    {RT_POINTER, 300, ClassIcon().data(), static_cast<ULONG>(ClassIcon().size())},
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
