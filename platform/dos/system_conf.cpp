/*
 * Turns configuration text into a SystemConfig and back. The parser walks the text line by line
 * and passes each key and value to ApplyKey, which hands what it does not recognise to
 * ApplyDriveKey; a Reader carries the target, the problem list and the current line and key
 * between them. A bad value is recorded and leaves its field as it was, so one pass reports the
 * problems of the whole text. Drives are checked for a folder only after the last line, because
 * their keys may come in any order. The writer puts out text that the parser reads back.
 */
#include "system_conf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

#include "codepage.h"

namespace os2::dos {
namespace fs = std::filesystem;

// Dropping '\r' lets files with CRLF line ends read the same; text of blanks alone becomes empty.
static std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

static std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The whole text must be decimal digits: from_chars takes no sign or leading blank here, the end
// check refuses "12x", and a number beyond 64 bits fails through ec.
static std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "64K" gives unit 1024 and number 64, so 65536. A lone "K" leaves nothing to parse and is
// refused, as is "64 K" with its inner blank.
std::optional<std::uint64_t> ParseCapacity(std::string_view text) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (std::toupper(static_cast<unsigned char>(text.back()))) {
      case 'K': unit = 1ull << 10; break;
      case 'M': unit = 1ull << 20; break;
      case 'G': unit = 1ull << 30; break;
      default: break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  std::optional<std::uint64_t> number = ParseNumber(text);
  // Dividing the limit avoids a product that wraps: with G the highest number accepted is
  // 17179869183.
  if (!number || *number > UINT64_MAX / unit) return std::nullopt;
  return *number * unit;
}

std::optional<bool> ParseYesNo(std::string_view text) {
  const std::string word = Lower(text);
  if (word == "yes" || word == "true" || word == "on" || word == "1") return true;
  if (word == "no" || word == "false" || word == "off" || word == "0") return false;
  return std::nullopt;
}

// The comparison is made in 64 bits, before the cast, so a huge number cannot wrap into the
// permitted range.
static std::optional<ULONG> ParseSmallNumber(std::string_view text, ULONG highest) {
  std::optional<std::uint64_t> number = ParseNumber(text);
  if (!number || *number > highest) return std::nullopt;
  return static_cast<ULONG>(*number);
}

// "c", "C" and "c:" all give 'C'; the rest of the code relies on upper case letters as drive keys.
static std::optional<char> ParseDriveLetterValue(std::string_view text) {
  if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// One printable character that is no letter or digit.
static std::optional<char> ParseSeparator(std::string_view text) {
  // Values arrive trimmed, so a lone blank is already empty text here; a character of several
  // UTF-8 bytes fails as well.
  if (text.size() != 1) return std::nullopt;
  unsigned char c = static_cast<unsigned char>(text[0]);
  if (c < 0x20 || c >= 0x7F || std::isalnum(c)) return std::nullopt;
  return text[0];
}

namespace {
// One file being read: where the problems go and which line is at hand.
struct Reader {
  // The three references belong to the caller of ParseSystemConfig; a Reader must not outlive that
  // call.
  const fs::path& prefix;
  SystemConfig& config;
  std::vector<ConfigProblem>& problems;
  int line = 0;
  std::string key;
  std::map<char, int> firstLineOfDrive;  // where each drive was first named

  // Creates the drive with default settings if it is new, so call it only once the key is known to
  // be valid. emplace leaves an existing entry alone, which keeps the line of the first mention.
  DriveConfig& DriveNamed(char letter) {
    firstLineOfDrive.emplace(letter, line);
    return config.drives[letter];
  }

  // Stamps the problem with the reader's current line and key, so both must be set before the
  // call.
  void Problem(ConfigProblem::Kind kind, std::string message) {
    problems.push_back({kind, line, key, std::move(message)});
  }
  void Bad(const std::string& value, const char* expected) {
    Problem(ConfigProblem::Kind::Error, "bad value \"" + value + "\" (" + expected + ")");
  }
};
}  // namespace

// An empty optional leaves the field with its default or the value of an earlier line. T is
// deduced from both arguments, so the parser's result type must match the field exactly.
template <class T>
static void Take(Reader& reader, const std::string& value, std::optional<T> parsed, T& field,
                 const char* expected) {
  if (parsed)
    field = *parsed;
  else
    reader.Bad(value, expected);
}

static std::optional<DateOrder> ParseDateOrder(std::string_view text) {
  const std::string word = Lower(text);
  if (word == "mdy") return DateOrder::MDY;
  if (word == "dmy") return DateOrder::DMY;
  if (word == "ymd") return DateOrder::YMD;
  return std::nullopt;
}

static std::optional<bool> ParseShell(std::string_view text) {
  const std::string word = Lower(text);
  if (word == "running") return true;
  if (word == "down") return false;
  return std::nullopt;
}

// Major and minor are two whole numbers, not a decimal fraction: "20.45" gives 20 and 45, while
// "4.5" and "4.05" both give 4 and 5. Only the first dot splits, so "4.5.1" fails on "5.1".
static std::optional<std::pair<ULONG, ULONG>> ParseVersion(std::string_view text) {
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto major = ParseSmallNumber(text.substr(0, dot), 255);
  auto minor = ParseSmallNumber(text.substr(dot + 1), 255);
  if (!major || !minor) return std::nullopt;
  return std::pair{*major, *minor};
}

static std::optional<ULONG> ParseCodePage(std::string_view text) {
  std::optional<ULONG> number = ParseSmallNumber(text, 65535);
  if (!number || !CodePageSupported(*number)) return std::nullopt;
  return number;
}

// "drive.X" and "drive.X.field"; false for a key of no drive field.
static bool ApplyDriveKey(Reader& reader, const std::string& value) {
  const std::string& key = reader.key;
  // The letter sits at index 6, an optional dot at 7 and the field from 8 on: "drive.c.type" gives
  // 'C' and "type". The size test comes first because key[6] is read after it.
  if (key.size() < 7 || key.compare(0, 6, "drive.") != 0 ||
      !std::isalpha(static_cast<unsigned char>(key[6])) || (key.size() > 7 && key[7] != '.'))
    return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[6])));
  const std::string field = key.size() > 8 ? key.substr(8) : std::string();
  if (key.size() == 7) {
    // Returns true although the value is bad: the key itself is known, and false would add an
    // unknown-key warning. No drive is created by such a line.
    if (value.empty()) {
      reader.Bad(value, "the drive's host folder");
      return true;
    }
    fs::path host = value;
    // With prefix /p, "c" becomes /p/c; DriveDirText turns it back when writing.
    reader.DriveNamed(letter).hostDir = host.is_absolute() ? host : reader.prefix / host;
    return true;
  }
  static const char* const kFields[] = {"type", "remote", "not_ready", "write_protected", "capacity"};
  // Checked before DriveNamed, so a misspelt field does not create a drive. The last else below
  // takes whatever remains of this list as capacity; a name added to the list needs its own
  // branch.
  if (std::find(std::begin(kFields), std::end(kFields), field) == std::end(kFields)) return false;
  DriveConfig& drive = reader.DriveNamed(letter);
  if (field == "type")
    Take(reader, value, ParseFileSystemName(value), drive.type, "HPFS, FAT or JFS");
  else if (field == "remote")
    Take(reader, value, ParseYesNo(value), drive.remote, "yes or no");
  else if (field == "not_ready")
    Take(reader, value, ParseYesNo(value), drive.notReady, "yes or no");
  else if (field == "write_protected")
    Take(reader, value, ParseYesNo(value), drive.writeProtected, "yes or no");
  else
    Take(reader, value, ParseCapacity(value), drive.capacity, "bytes, or a number with K, M or G; 0 for none");
  return true;
}

// Keys match by exact case, apart from the drive letter. When a key is repeated the last good
// value wins.
static void ApplyKey(Reader& reader, const std::string& value) {
  SystemConfig& config = reader.config;
  CountryFormats& country = config.country;
  const std::string& key = reader.key;
  if (key == "boot_drive") {
    Take(reader, value, ParseDriveLetterValue(value), config.bootDrive, "a drive letter");
  } else if (key == "version") {
    // Take fills a single field, so the pair starts with the current version; a bad value then
    // writes the same numbers back.
    std::pair<ULONG, ULONG> version{config.versionMajor, config.versionMinor};
    Take(reader, value, ParseVersion(value), version, "major.minor, such as 20.45");
    config.versionMajor = version.first;
    config.versionMinor = version.second;
  } else if (key == "codepage") {
    Take(reader, value, ParseCodePage(value), config.codepage, "a code page number, such as 850 or 437");
  } else if (key == "shell") {
    Take(reader, value, ParseShell(value), config.shellRunning, "running or down");
  } else if (key == "country") {
    Take(reader, value, ParseSmallNumber(value, 65535), country.country, "a country code, such as 1 or 49");
  } else if (key == "date_order") {
    Take(reader, value, ParseDateOrder(value), country.dateOrder, "MDY, DMY or YMD");
  } else if (key == "date_separator") {
    Take(reader, value, ParseSeparator(value), country.dateSeparator, "one character, such as / . or -");
  } else if (key == "time_24h") {
    Take(reader, value, ParseYesNo(value), country.clock24, "yes or no");
  } else if (key == "time_separator") {
    Take(reader, value, ParseSeparator(value), country.timeSeparator, "one character, such as : or .");
  } else if (!ApplyDriveKey(reader, value)) {
    reader.Problem(ConfigProblem::Kind::Warning, "unknown key (kept as it is)");
    // Stored so that FormatSystemConfig can write it out again.
    config.otherKeys[key] = value;
  }
}

// A drive named only by its fields has no folder to live in.
static void CheckDrivesHaveFolders(Reader& reader) {
  for (const auto& [letter, line] : reader.firstLineOfDrive) {
    auto it = reader.config.drives.find(letter);
    if (it == reader.config.drives.end() || !it->second.hostDir.empty()) continue;
    // Problem reads these two, which still hold the last line of the text.
    reader.line = line;
    reader.key = std::string("drive.") + letter;
    reader.Problem(ConfigProblem::Kind::Error, "drive " + std::string(1, letter) + " has no host folder (drive." +
                                                   std::string(1, letter) + " = FOLDER)");
    reader.config.drives.erase(it);
  }
}

// Starts from a default config, so missing keys keep their defaults, but appends to problems
// without clearing it. Errors about missing folders come last, out of line order.
void ParseSystemConfig(std::string_view text, const fs::path& prefix, SystemConfig& config,
                       std::vector<ConfigProblem>& problems) {
  config = SystemConfig{};
  Reader reader{prefix, config, problems, 0, {}, {}};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Counted before blank lines and comments are skipped, so numbers match the file, starting at
    // 1.
    ++reader.line;
    const std::string line = Trim(text.substr(start, end - start));
    // For a last line without a newline this moves past the end of the text and stops the loop.
    start = end + 1;
    // '#' counts only as the first character after trimming; further on it is part of the key or
    // value.
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    // The first '=' splits, so "a = b = c" has key "a" and value "b = c". Without one the whole
    // line becomes the key, and the problem quotes it.
    reader.key = Trim(std::string_view(line).substr(0, eq == std::string::npos ? line.size() : eq));
    if (eq == std::string::npos || reader.key.empty()) {
      reader.Problem(ConfigProblem::Kind::Error, "not a \"key = value\" line");
      continue;
    }
    ApplyKey(reader, Trim(std::string_view(line).substr(eq + 1)));
  }
  CheckDrivesHaveFolders(reader);
}

// Warnings, such as those for unknown keys, do not count.
bool HasConfigError(const std::vector<ConfigProblem>& problems) {
  for (const ConfigProblem& problem : problems)
    if (problem.kind == ConfigProblem::Kind::Error) return true;
  return false;
}

// Gives, for example, "system.conf:7: warning: colour: unknown key (kept as it is)"; errors carry
// no such word, and an empty key is left out.
std::string DescribeConfigProblem(const fs::path& file, const ConfigProblem& problem) {
  std::string text = file.string() + ":" + std::to_string(problem.line) + ": ";
  if (problem.kind == ConfigProblem::Kind::Warning) text += "warning: ";
  if (!problem.key.empty()) text += problem.key + ": ";
  return text + problem.message;
}

// MDY leaves the switch and shares the final return with any value outside the enumeration.
static const char* DateOrderName(DateOrder order) {
  switch (order) {
    case DateOrder::DMY: return "DMY";
    case DateOrder::YMD: return "YMD";
    case DateOrder::MDY: break;
  }
  return "MDY";
}

// Drive folders below the prefix are written relative to it, so a prefix
// can be moved as a whole.
static std::string DriveDirText(const fs::path& prefix, const fs::path& hostDir) {
  // Compares the path texts without touching the disk. With prefix /p, /p/c gives "c", while /q
  // gives "../q" and is written in full; an empty result means no relative form exists.
  fs::path relative = hostDir.lexically_relative(prefix);
  if (!relative.empty() && *relative.begin() != "..") return relative.string();
  return hostDir.string();
}

static const char* YesNo(bool value) { return value ? "yes" : "no"; }

// Writes every field, defaults included. Capacity goes out in plain bytes, so "64K" comes back as
// 65536.
static void FormatDrive(std::ostringstream& out, const fs::path& prefix, char letter, const DriveConfig& drive) {
  const std::string key = std::string("drive.") + letter;
  out << "\n# Drive " << letter << ": its host folder (relative to the prefix, or absolute),\n"
      << "# file system (HPFS, FAT or JFS), whether it is a LAN drive, and faults for\n"
      << "# tests: not ready (every access fails with 21), write-protected (every\n"
      << "# change fails with 19), capacity in bytes, K, M or G (beyond it writes fail\n"
      << "# with 112; 0: none).\n"
      << key << " = " << DriveDirText(prefix, drive.hostDir) << "\n"
      << key << ".type = " << FileSystemName(drive.type) << "\n"
      << key << ".remote = " << YesNo(drive.remote) << "\n"
      << key << ".not_ready = " << YesNo(drive.notReady) << "\n"
      << key << ".write_protected = " << YesNo(drive.writeProtected) << "\n"
      << key << ".capacity = " << drive.capacity << "\n";
}

// Builds the text from the config alone, so comments a user added to an earlier file are not
// carried over. Keys and value words must stay in step with ApplyKey and ApplyDriveKey, or the
// next parse reports them.
std::string FormatSystemConfig(const fs::path& prefix, const SystemConfig& config) {
  std::ostringstream out;
  out << "# The emulated OS/2 system of this prefix (see os2ctl). One \"key = value\" a\n"
      << "# line; \"#\" at the start of a line begins a comment.\n"
      << "\n# The drive the system starts from.\n"
      << "boot_drive = " << config.bootDrive << "\n"
      << "# The version DosQuerySysInfo answers, major.minor (20.45 is Warp 4.5).\n"
      << "version = " << config.versionMajor << "." << config.versionMinor << "\n"
      << "# The code page of OS/2 names and texts (host names are UTF-8).\n"
      << "codepage = " << config.codepage << "\n"
      << "# running, or down: the Workplace Shell's object calls then fail.\n"
      << "shell = " << (config.shellRunning ? "running" : "down") << "\n"
      << "# Country code and formats DosQueryCtryInfo answers: date order (MDY, DMY\n"
      << "# or YMD), date separator, 24-hour clock (yes or no), time separator.\n"
      << "country = " << config.country.country << "\n"
      << "date_order = " << DateOrderName(config.country.dateOrder) << "\n"
      << "date_separator = " << config.country.dateSeparator << "\n"
      << "time_24h = " << YesNo(config.country.clock24) << "\n"
      << "time_separator = " << config.country.timeSeparator << "\n";
  for (const auto& [letter, drive] : config.drives) FormatDrive(out, prefix, letter, drive);
  if (!config.otherKeys.empty()) out << "\n# Keys this version does not know, kept as they were.\n";
  // These land in otherKeys again on the next parse, so they survive repeated reading and writing.
  for (const auto& [key, value] : config.otherKeys) out << key << " = " << value << "\n";
  return out.str();
}

}  // namespace os2::dos
