// Attribute bits and extended attributes of one file or directory, as the
// layer keeps them (companion.h).
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dos/companion.h"
#include "dos/ealist.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "verbs.h"

namespace os2ctl {
using namespace os2::dos;

static int Attrib(Args args);
static int ExtendedAttribute(Args args);

static const Verb kVerbs[] = {
    {"attrib", "PATH [+R|-R|+H|-H|+S|-S|+A|-A ...]", Attrib},
    {"ea", "get PATH NAME | set PATH NAME HEXBYTES", ExtendedAttribute},
};
enum { kAttrib, kEa };

std::span<const Verb> FileVerbs() { return kVerbs; }

// An object that must exist; 0, or the exit code after the message.
static int ResolveExisting(const std::string& path, ResolvedPath& resolved) {
  if (APIRET rc = ResolvePath(path, resolved)) return Missing(path, ErrorText(rc));
  if (!resolved.exists) return Missing(path, ErrorText(ERROR_FILE_NOT_FOUND));
  return 0;
}

// --- attrib -----------------------------------------------------------------------

struct AttributeChange {
  ULONG set = 0;
  ULONG clear = 0;
};

static std::optional<ULONG> AttributeBit(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'R': return FILE_READONLY;
    case 'H': return FILE_HIDDEN;
    case 'S': return FILE_SYSTEM;
    case 'A': return FILE_ARCHIVED;
    default: return std::nullopt;
  }
}

// "+R", "-h" ...; later words win over earlier ones.
static std::optional<AttributeChange> ParseAttributeChanges(Args words) {
  AttributeChange change;
  for (const std::string& word : words) {
    if (word.size() != 2 || (word[0] != '+' && word[0] != '-')) return std::nullopt;
    std::optional<ULONG> bit = AttributeBit(word[1]);
    if (!bit) return std::nullopt;
    if (word[0] == '+') {
      change.set |= *bit;
      change.clear &= ~*bit;
    } else {
      change.clear |= *bit;
      change.set &= ~*bit;
    }
  }
  return change;
}

static int Attrib(Args args) {
  if (args.empty()) return Usage(kVerbs[kAttrib]);
  std::optional<AttributeChange> change = ParseAttributeChanges(args.subspan(1));
  if (!change) return Usage(kVerbs[kAttrib]);
  ResolvedPath object;
  if (int code = ResolveExisting(args[0], object)) return code;
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(object.host, object.isDirectory, meta)) return Missing(args[0], ErrorText(rc));
  if (change->set || change->clear) {
    if (APIRET rc = CheckWritable(object)) return Missing(args[0], ErrorText(rc));
    meta.attributes = (meta.attributes | change->set) & ~change->clear;
    if (APIRET rc = WriteMeta(object.host, object.isDirectory, meta)) return Missing(args[0], ErrorText(rc));
  }
  ULONG shown = meta.attributes | (object.isDirectory ? FILE_DIRECTORY : 0);
  std::printf("%02X\n", static_cast<unsigned>(shown));
  return 0;
}

// --- ea ---------------------------------------------------------------------------

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

static std::optional<std::vector<std::byte>> ParseHexBytes(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::byte> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(std::byte(high << 4 | low));
  }
  return bytes;
}

static int GetEa(const std::string& path, const std::string& name) {
  ResolvedPath object;
  if (int code = ResolveExisting(path, object)) return code;
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(object.host, object.isDirectory, meta)) return Missing(path, ErrorText(rc));
  const Ea* ea = FindEa(meta.eas, name);
  if (!ea) return Missing(path, "has no extended attribute " + name);
  if (!ea->value.empty() && std::fwrite(ea->value.data(), 1, ea->value.size(), stdout) != ea->value.size())
    return Missing("stdout", "cannot write");
  return 0;
}

// An empty value removes the attribute, as a zero-length value does in
// DosSetPathInfo.
static int SetEaValue(const std::string& path, const std::string& name, std::vector<std::byte> value) {
  if (value.size() > 0xFFFF) return Missing(path, ErrorText(ERROR_EA_VALUE_UNSUPPORTABLE));
  ResolvedPath object;
  if (int code = ResolveExisting(path, object)) return code;
  if (APIRET rc = CheckWritable(object)) return Missing(path, ErrorText(rc));
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(object.host, object.isDirectory, meta)) return Missing(path, ErrorText(rc));
  Ea ea;
  ea.name = name;
  ea.value = std::move(value);
  SetEa(meta.eas, std::move(ea));
  if (APIRET rc = WriteMeta(object.host, object.isDirectory, meta)) return Missing(path, ErrorText(rc));
  return 0;
}

static int ExtendedAttribute(Args args) {
  if (args.size() < 3 || CheckEaName(args[2]) != NO_ERROR) return Usage(kVerbs[kEa]);
  if (args[0] == "get" && args.size() == 3) return GetEa(args[1], args[2]);
  if (args[0] != "set" || args.size() != 4) return Usage(kVerbs[kEa]);
  std::optional<std::vector<std::byte>> value = ParseHexBytes(args[3]);
  if (!value) return Usage(kVerbs[kEa]);
  return SetEaValue(args[1], args[2], std::move(*value));
}

}  // namespace os2ctl
