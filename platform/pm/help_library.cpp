// The help library text format: parsing, links, and where libraries are found.
#include "pm/help_library.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dos/dos.h"
#include "dos/paths.h"
#include "pm/pmwin.h"

namespace os2::pm {

namespace {

constexpr int kMaxLevel = 6;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A decimal number at the start of `text`, which it consumes.
bool TakeNumber(std::string_view& text, long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

bool TakeBlank(std::string_view& text) {
  if (text.empty() || (text.front() != ' ' && text.front() != '\t')) return false;
  text = TrimBlanks(text);
  return true;
}

class Parser {
 public:
  Parser(HelpLibrary& library, HelpLibraryError& error) : library_(library), error_(error) {}

  bool Line(int number, std::string_view line) {
    number_ = number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '#') return true;
    if (!line.empty() && line.front() == '.') return Directive(line);
    if (library_.panels.empty()) return TrimBlanks(line).empty() || Fail("text before the first .panel");
    if (!SplitHelpLine(line)) return Fail("a link must read [ID text]");
    library_.panels.back().lines.emplace_back(line);
    return true;
  }

  bool Finish() {
    std::set<USHORT> ids;
    for (const HelpPanel& panel : library_.panels) ids.insert(panel.id);
    for (const auto& [line, target] : links_) {
      if (ids.count(target)) continue;
      number_ = line;
      return Fail("a link to panel " + std::to_string(target) + ", which the library does not have");
    }
    for (HelpPanel& panel : library_.panels)
      while (!panel.lines.empty() && TrimBlanks(panel.lines.back()).empty()) panel.lines.pop_back();
    return true;
  }

 private:
  bool Directive(std::string_view line) {
    std::string_view rest = line;
    if (rest.starts_with(".panel") && (rest.size() == 6 || rest[6] == ' ' || rest[6] == '\t')) {
      rest.remove_prefix(6);
      return Panel(rest);
    }
    if (rest.starts_with(".index") && (rest.size() == 6 || rest[6] == ' ' || rest[6] == '\t')) {
      if (library_.panels.empty()) return Fail(".index before the first .panel");
      const std::string_view term = TrimBlanks(rest.substr(6));
      if (term.empty()) return Fail(".index needs a term");
      library_.panels.back().indexTerms.emplace_back(term);
      return true;
    }
    if (TrimBlanks(rest) == ".keys") {
      if (library_.panels.empty()) return Fail(".keys before the first .panel");
      if (library_.keysPanel != 0) return Fail("a second .keys panel");
      library_.keysPanel = library_.panels.back().id;
      return true;
    }
    return Fail("unknown directive " + std::string(line.substr(0, line.find(' '))));
  }

  bool Panel(std::string_view rest) {
    long id = 0;
    long level = 0;
    if (!TakeBlank(rest) || !TakeNumber(rest, id) || id < 1 || id > 0xFFFF)
      return Fail(".panel needs an id from 1 to 65535");
    if (!TakeBlank(rest) || !TakeNumber(rest, level) || level < 0 || level > kMaxLevel)
      return Fail(".panel needs a level from 0 to 6 after the id");
    if (!TakeBlank(rest) || TrimBlanks(rest).empty()) return Fail(".panel needs a title after the level");
    if (library_.Find(static_cast<USHORT>(id)) != nullptr) return Fail("panel " + std::to_string(id) + " twice");
    HelpPanel panel;
    panel.id = static_cast<USHORT>(id);
    panel.level = static_cast<int>(level);
    panel.title = std::string(TrimBlanks(rest));
    library_.panels.push_back(std::move(panel));
    return true;
  }

  bool Fail(std::string reason) {
    error_.line = number_;
    error_.reason = std::move(reason);
    return false;
  }

 public:
  void NoteLinks(std::string_view line) {
    if (auto pieces = SplitHelpLine(line))
      for (const HelpTextPiece& piece : *pieces)
        if (piece.link != 0) links_.emplace_back(number_, piece.link);
  }

 private:
  HelpLibrary& library_;
  HelpLibraryError& error_;
  int number_ = 0;
  std::vector<std::pair<int, USHORT>> links_;
};

std::string ReadHostFile(const std::filesystem::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of a library on an emulated drive, through the dos layer.
bool ReadEmulatedFile(std::string_view path, std::string& text) {
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE) != NO_ERROR)
    return false;
  char buffer[8192];
  ULONG got = 0;
  APIRET rc;
  while ((rc = DosRead(file, buffer, sizeof buffer, &got)) == NO_ERROR && got > 0) text.append(buffer, got);
  DosClose(file);
  return rc == NO_ERROR;
}

bool EmulatedFileExists(const std::string& path) {
  FILESTATUS3 status{};
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
         (status.attrFile & FILE_DIRECTORY) == 0;
}

std::filesystem::path DistFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path() / "dist";
}

// The file of dist/ named `name` as OS/2 names go, case ignored: modules
// ask for "wdobjcls.hlp" and the build makes WDOBJCLS.HLP.
std::filesystem::path DistFile(const std::filesystem::path& dist, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(dist / name, ec)) return dist / name;
  const std::string wanted = dos::UpperName(name);
  for (const auto& entry : std::filesystem::directory_iterator(dist, ec))
    if (dos::UpperName(entry.path().filename().string()) == wanted && entry.is_regular_file(ec)) return entry.path();
  return {};
}

}  // namespace

const HelpPanel* HelpLibrary::Find(USHORT id) const {
  for (const HelpPanel& panel : panels)
    if (panel.id == id) return &panel;
  return nullptr;
}

std::optional<std::vector<HelpTextPiece>> SplitHelpLine(std::string_view line) {
  std::vector<HelpTextPiece> pieces;
  std::string plain;
  auto flush = [&] {
    if (!plain.empty()) pieces.push_back({std::move(plain), 0});
    plain.clear();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '[') {
      plain += line[i];
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '[') {
      plain += '[';
      ++i;
      continue;
    }
    std::string_view rest = line.substr(i + 1);
    long id = 0;
    if (!TakeNumber(rest, id) || id < 1 || id > 0xFFFF || !TakeBlank(rest)) return std::nullopt;
    const size_t close = rest.find(']');
    if (close == std::string_view::npos || TrimBlanks(rest.substr(0, close)).empty()) return std::nullopt;
    flush();
    pieces.push_back({std::string(TrimBlanks(rest.substr(0, close))), static_cast<USHORT>(id)});
    i = static_cast<size_t>(rest.data() + close - line.data());
  }
  flush();
  return pieces;
}

bool ParseHelpLibrary(std::string_view text, HelpLibrary& library, HelpLibraryError& error) {
  library = HelpLibrary{};
  error = HelpLibraryError{};
  Parser parser(library, error);
  int number = 0;
  while (!text.empty() || number == 0) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    ++number;
    if (!parser.Line(number, line)) return false;
    if (line.empty() || line.front() != '.') parser.NoteLinks(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parser.Finish();
}

std::string FindHelpLibrary(std::string_view name) {
  if (name.empty()) return {};
  const std::string given(name);
  const bool hasDirectory = given.find_first_of("\\/:") != std::string::npos;
  if (hasDirectory) return EmulatedFileExists(given) ? given : std::string{};
  std::string full;
  if (dos::MakeFullPath(given, full) == NO_ERROR && EmulatedFileExists(full)) return full;
  std::string helpPath;
  if (DosScanEnv("HELP", &helpPath) == NO_ERROR) {
    for (const std::string& directory : dos::SplitPathList(helpPath)) {
      const std::string candidate = dos::JoinPath(directory, given);
      if (EmulatedFileExists(candidate)) return candidate;
    }
  }
  const std::filesystem::path dist = DistFolder();
  return dist.empty() ? std::string{} : DistFile(dist, given).string();
}

ULONG LoadHelpLibrary(std::string_view name, HelpLibrary& library, HelpLibraryError& error) {
  const std::string found = FindHelpLibrary(name);
  if (found.empty()) return HMERR_OPEN_LIB_FILE;
  std::string text;
  bool read = false;
  if (found.front() == '/') {
    text = ReadHostFile(found, read);
  } else {
    read = ReadEmulatedFile(found, text);
  }
  if (!read) return HMERR_OPEN_LIB_FILE;
  return ParseHelpLibrary(text, library, error) ? 0 : HMERR_INVALID_LIB_FILE;
}

}  // namespace os2::pm
