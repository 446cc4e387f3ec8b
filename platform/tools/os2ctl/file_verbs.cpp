// Attribute bits and extended attributes of one file or directory, as the
// layer keeps them (companion.h).
#include <cctype>
#include <cstdio>
#include <functional>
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

// "+R", "-h" ...; later words win over earlier ones. The first word that is
// no change is named in `bad`.
static std::optional<AttributeChange> ParseAttributeChanges(Args words, std::string& bad) {
  AttributeChange change;
  for (const std::string& word : words) {
    std::optional<ULONG> bit;
    if (word.size() == 2 && (word[0] == '+' || word[0] == '-')) bit = AttributeBit(word[1]);
    if (!bit) {
      bad = word;
      return std::nullopt;
    }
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

static int Attrib(const CLI::App* verb, const std::string& path, Args words) {
  std::string bad;
  std::optional<AttributeChange> change = ParseAttributeChanges(words, bad);
  if (!change) return BadWord(verb, bad, "not an attribute change (+R -R +H -H +S -S +A -A)");
  ResolvedPath object;
  if (int code = ResolveExisting(path, object)) return code;
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(object.host, object.isDirectory, meta)) return Missing(path, ErrorText(rc));
  if (change->set || change->clear) {
    if (APIRET rc = CheckWritable(object)) return Missing(path, ErrorText(rc));
    meta.attributes = (meta.attributes | change->set) & ~change->clear;
    if (APIRET rc = WriteMeta(object.host, object.isDirectory, meta)) return Missing(path, ErrorText(rc));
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

static const char* EaTypeName(USHORT type) {
  switch (type) {
    case EAT_BINARY: return "binary";
    case EAT_ASCII: return "text";
    case EAT_BITMAP: return "bitmap";
    case EAT_METAFILE: return "metafile";
    case EAT_ICON: return "icon";
    case EAT_EA: return "EA reference";
    case EAT_MVMT: return "multi-valued, multi-typed";
    case EAT_MVST: return "multi-valued, single-typed";
    case EAT_ASN1: return "ASN.1";
    default: return nullptr;
  }
}

// One line an attribute: name, size, type, and a text value as text.
static void PrintEa(const Ea& ea) {
  std::printf("%s  %zu bytes", ForTerminal(ea.name).c_str(), ea.value.size());
  if (ea.flags & FEA_NEEDEA) std::printf("  needed");
  if (ea.value.size() < 2) {
    std::printf("\n");
    return;
  }
  const USHORT type = static_cast<USHORT>(std::to_integer<unsigned>(ea.value[0]) |
                                          std::to_integer<unsigned>(ea.value[1]) << 8);
  if (const char* name = EaTypeName(type)) std::printf("  %s", name);
  if (type == EAT_ASCII && ea.value.size() >= 4) {
    const size_t length = std::to_integer<size_t>(ea.value[2]) | std::to_integer<size_t>(ea.value[3]) << 8;
    if (length <= ea.value.size() - 4)
      std::printf("  \"%.*s\"", static_cast<int>(length), reinterpret_cast<const char*>(ea.value.data() + 4));
  }
  std::printf("\n");
}

static int ListEas(const std::string& path) {
  ResolvedPath object;
  if (int code = ResolveExisting(path, object)) return code;
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(object.host, object.isDirectory, meta)) return Missing(path, ErrorText(rc));
  for (const Ea& ea : meta.eas) PrintEa(ea);
  return 0;
}

namespace {
struct EaWords {
  std::string path, name, hex;
};
}  // namespace

static int SetEaWords(const CLI::App* verb, const EaWords& words) {
  std::optional<std::vector<std::byte>> value = ParseHexBytes(words.hex);
  if (!value) return BadWord(verb, words.hex, "not hexadecimal bytes (two digits a byte)");
  return SetEaValue(words.path, words.name, std::move(*value));
}

// The name is checked before the object is looked at: a bad name is a bad
// argument, whatever the path.
static std::function<int()> WithEaName(const CLI::App* verb, const EaWords& words, std::function<int()> action) {
  return [verb, &words, action = std::move(action)] {
    if (CheckEaName(words.name) != NO_ERROR)
      return BadWord(verb, words.name, "not an extended attribute name");
    return action();
  };
}

void AddFileVerbs(CLI::App& app) {
  static EaWords attrib;
  CLI::App* attribVerb = AddVerb(app, "attrib", "PATH [+R|-R|+H|-H|+S|-S|+A|-A ...]",
                                 "change a file's or directory's attribute bits; prints them in hex (\"21\")");
  InCodePage(attribVerb->add_option("PATH", attrib.path, "an OS/2 path")->required());
  attribVerb->set_help_flag("--help", "this help (-h is a change of the hidden bit)");
  // "-R" reads as an option to the parser: the changes are taken as they come.
  attribVerb->allow_extras();
  OnRun(attribVerb, [attribVerb] {
    std::vector<std::string> changes = attribVerb->remaining();
    return Attrib(attribVerb, attrib.path, changes);
  });

  CLI::App* ea = AddVerb(app, "ea", "get|set|list ...", "extended attributes of a file or directory");
  ea->require_subcommand(1);
  static EaWords get, set, list;
  CLI::App* getVerb = AddVerb(*ea, "get", "PATH NAME", "the value's raw bytes on stdout");
  InCodePage(getVerb->add_option("PATH", get.path, "an OS/2 path")->required());
  InCodePage(getVerb->add_option("NAME", get.name, "the attribute's name, such as .LONGNAME")->required());
  OnRun(getVerb, WithEaName(getVerb, get, [] { return GetEa(get.path, get.name); }));

  CLI::App* setVerb = AddVerb(*ea, "set", "PATH NAME [HEXBYTES]", "set the value; without bytes, remove the attribute");
  InCodePage(setVerb->add_option("PATH", set.path, "an OS/2 path")->required());
  InCodePage(setVerb->add_option("NAME", set.name, "the attribute's name")->required());
  setVerb->add_option("HEXBYTES", set.hex, "the value, two hex digits a byte (FDFF0300414243)");
  OnRun(setVerb, WithEaName(setVerb, set, [setVerb] { return SetEaWords(setVerb, set); }));

  CLI::App* listVerb = AddVerb(*ea, "list", "PATH", "every attribute: name, size, type (and a text's value)");
  InCodePage(listVerb->add_option("PATH", list.path, "an OS/2 path")->required());
  OnRun(listVerb, [] { return ListEas(list.path); });
}

}  // namespace os2ctl
