#include "codepage.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>


namespace os2::dos {

static bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

static std::string IconvName(ULONG codepage) { return "IBM" + std::to_string(codepage); }

// One conversion; nothing when a character has no form on the other side.
static std::optional<std::string> Convert(std::string_view text, const std::string& from, const std::string& to) {
  iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* at = out.data();
  size_t outLeft = out.size();
  const size_t rc = ::iconv(cd, &in, &inLeft, &at, &outLeft);
  ::iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || rc != 0 || inLeft != 0) return std::nullopt;  // rc > 0: inexact
  out.resize(out.size() - outLeft);
  return out;
}

bool CodePageSupported(ULONG codepage) {
  iconv_t cd = ::iconv_open("UTF-8", IconvName(codepage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(cd);
  return true;
}

std::optional<std::string> HostNameToOs2(std::string_view hostName, ULONG codepage) {
  if (IsAscii(hostName)) return std::string(hostName);
  return Convert(hostName, "UTF-8", IconvName(codepage));
}

std::optional<std::string> Os2NameToHost(std::string_view os2Name, ULONG codepage) {
  if (IsAscii(os2Name)) return std::string(os2Name);
  return Convert(os2Name, IconvName(codepage), "UTF-8");
}

namespace {
using CaseTable = std::array<unsigned char, 256>;

// Upper case of each byte: through Unicode's case rules and back, kept only
// when the upper-case letter has a form in the same code page.
CaseTable MakeCaseTable(ULONG codepage) {
  CaseTable table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<unsigned char>(b - 'a' + 'A');
  static locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!unicode) return table;
  for (int b = 0x80; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    std::optional<std::string> wide = Convert(std::string_view(&byte, 1), IconvName(codepage), "UTF-32LE");
    if (!wide || wide->size() != 4) continue;
    wchar_t letter = static_cast<wchar_t>(static_cast<unsigned char>((*wide)[0]) |
                                          static_cast<unsigned char>((*wide)[1]) << 8 |
                                          static_cast<unsigned char>((*wide)[2]) << 16);
    wchar_t upper = static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(letter), unicode));
    if (upper == letter) continue;
    char32_t code = static_cast<char32_t>(upper);
    const char bytes[4] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8 & 0xFF),
                           static_cast<char>(code >> 16 & 0xFF), 0};
    std::optional<std::string> back = Convert(std::string_view(bytes, 4), "UTF-32LE", IconvName(codepage));
    if (back && back->size() == 1) table[b] = static_cast<unsigned char>((*back)[0]);
  }
  return table;
}

const CaseTable& CaseTableFor(ULONG codepage) {
  static std::mutex mutex;
  static std::map<ULONG, std::unique_ptr<CaseTable>> tables;
  std::lock_guard lock(mutex);
  std::unique_ptr<CaseTable>& table = tables[codepage];
  if (!table) table = std::make_unique<CaseTable>(MakeCaseTable(codepage));
  return *table;
}
}  // namespace

std::string UpperOs2Name(std::string_view name, ULONG codepage) {
  std::string upper(name);
  if (IsAscii(name)) {
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
  }
  const CaseTable& table = CaseTableFor(codepage);
  for (char& c : upper) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return upper;
}

// An atomic rather than a look at the system, so that name comparisons never
// wait for (or re-enter) the loading of the system.
static std::atomic<ULONG> currentCodePage{850};

char UpperOs2Char(char c, ULONG codepage) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return static_cast<char>(CaseTableFor(codepage)[byte]);
}

ULONG CurrentCodePage() { return currentCodePage.load(std::memory_order_relaxed); }
void SetCurrentCodePage(ULONG codepage) { currentCodePage.store(codepage, std::memory_order_relaxed); }

std::optional<std::string> Os2FormOfHostName(std::string_view hostName) {
  return HostNameToOs2(hostName, CurrentCodePage());
}

std::optional<std::string> HostFormOfOs2Name(std::string_view os2Name) {
  return Os2NameToHost(os2Name, CurrentCodePage());
}

}  // namespace os2::dos
