#include "profile_values.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "dos/codepage.h"
#include "wps/handle_table.h"
#include "wps/object_store.h"

namespace os2ctl {

static bool Printable(std::string_view text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// OS/2 text (the machine's code page) as the terminal shows it.
static std::string Quoted(std::string_view text) {
  std::string shown = os2::dos::Os2NameToHost(text, os2::dos::CurrentCodePage()).value_or(std::string(text));
  return "\"" + shown + "\"";
}

static std::string Hex(std::string_view value) {
  std::string hex = "hex";
  char byte[4];
  for (unsigned char c : value) {
    std::snprintf(byte, sizeof byte, " %02X", c);
    hex += byte;
  }
  return hex;
}

static unsigned long Get32(std::string_view value, size_t at) {
  unsigned long n = 0;
  for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(value[at + i]);
  return n;
}

static std::string Handle(unsigned long handle) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%05lX", handle);
  return text;
}

// A zero-terminated printable text.
static bool IsString(std::string_view value) {
  return !value.empty() && value.back() == '\0' && Printable(value.substr(0, value.size() - 1));
}

// Printable names each ended by a zero byte, the list by an empty name (the
// multi-string lists of the profile interface); WDDESK's on-line workplace
// entries add one more zero byte.
static bool SplitNameList(std::string_view value, std::vector<std::string_view>& names) {
  size_t at = 0;
  while (at < value.size() && value[at] != '\0') {
    size_t end = value.find('\0', at);
    if (end == std::string_view::npos || !Printable(value.substr(at, end - at))) return false;
    names.push_back(value.substr(at, end - at));
    at = end + 1;
  }
  const std::string_view rest = value.substr(std::min(at, value.size()));
  return !names.empty() && !rest.empty() && rest.size() <= 2 && rest.find_first_not_of('\0') == std::string_view::npos;
}

static std::string Plain(std::string_view value) {
  if (IsString(value)) return Quoted(value.substr(0, value.size() - 1));
  std::vector<std::string_view> names;
  if (SplitNameList(value, names)) {
    std::string list = "list";
    for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : " ") + Quoted(names[i]);
    return list;
  }
  if (value.size() == 4) {
    char text[40];
    std::snprintf(text, sizeof text, "number %lu (0x%08lX)", Get32(value, 0), Get32(value, 0));
    return text;
  }
  return Hex(value);
}

static std::span<const std::byte> AsBytes(std::string_view value) {
  return {reinterpret_cast<const std::byte*>(value.data()), value.size()};
}

static std::vector<std::string> HandleBlock(std::string_view key, std::string_view value) {
  const bool first = key == "BLOCK1";
  USHORT lastGiven = 0;
  std::vector<os2::wps::HandleEntry> entries = os2::wps::DecodeHandleBlock(AsBytes(value), first, &lastGiven);
  std::vector<std::string> lines;
  std::string head = "handle block, " + std::to_string(value.size()) + " bytes, " + std::to_string(entries.size()) +
                     " records";
  if (first) head += ", highest handle given " + std::to_string(lastGiven);
  lines.push_back(head);
  char text[32];
  for (const os2::wps::HandleEntry& entry : entries) {
    std::snprintf(text, sizeof text, "%04X in %04X ", entry.handle, entry.parent);
    lines.push_back(text + Quoted(entry.name));
  }
  return lines;
}

static std::vector<std::string> ObjectRecord(std::string_view value) {
  os2::wps::ObjectRecord record;
  if (!os2::wps::DecodeObjectRecord(AsBytes(value), record)) return {Hex(value)};
  std::vector<std::string> lines = {"object record of class " + Quoted(record.className)};
  for (const auto& [where, bytes] : record.values) {
    std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    lines.push_back(where.first + " " + std::to_string(where.second) + " = " + Plain(data));
  }
  return lines;
}

static std::string HandleList(std::string_view value) {
  std::string list = "handles";
  for (size_t at = 0; at + 4 <= value.size(); at += 4) list += " " + Handle(Get32(value, at));
  return list;
}

std::vector<std::string> DescribeProfileValue(std::string_view app, std::string_view key, std::string_view value) {
  if (app.starts_with("PM_Workplace:Handles") && key.starts_with("BLOCK")) return HandleBlock(key, value);
  if (app == os2::wps::kAbstractObjectsApp) return ObjectRecord(value);
  if (app == os2::wps::kFolderContentApp && value.size() % 4 == 0) return {HandleList(value)};
  if (app == os2::wps::kLocationApp && value.size() == 4) return {HandleList(value)};
  return {Plain(value)};
}

}  // namespace os2ctl
