/*
 * Turns resource-script text into object records, and records back into such text. Reading goes
 * line by line: ClassifyLine names the kind of line, a block start sets the action for entries
 * that name none, and an entry is split into a key string (title;class;location;action) and a
 * setup string. Writing flattens a record, escapes its parts and puts them either into a text
 * built from nothing or into a copy of a template, steered by counting the template's BEGIN lines.
 * The functions that write files clear the list's changed flag only once the write has succeeded.
 */
#include "resource_file.h"

#include <cctype>

#include "common/keywords.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "messages.h"
#include "record_lines.h"

namespace wdobjed {

namespace {

enum LineKind : LONG { kCommentLine, kBlockStart, kBegin, kEnd, kObjectEntry };

// The closing row carries 0, which is also kCommentLine; the code below acts only on the other
// four kinds.
const common::KeywordEntry kResourceTable[] = {
    {"/*", kCommentLine, ""},
    {"STRINGTABLE", kBlockStart, " \t"},
    {"BEGIN", kBegin, ""},
    {"END", kEnd, ""},
    {"\"PM_InstallObject", kObjectEntry, " \t\""},
    {"PM_InstallObject", kObjectEntry, " \t\""},
    {"", 0, ""},
};

constexpr char kEntryFormatStart[] = "  \"PM_InstallObject\" \"";

// toupper is defined only for unsigned char values and EOF, so a byte above 127 in a signed char
// must be converted first.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below, and make "REPLACEMODEOFF" differ from "REPLACEMODE".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Leading blanks and tabs do not count for a resource line.
LONG ClassifyLine(std::string_view line, std::string_view* value) {
  const size_t first = line.find_first_not_of(" \t");
  // A blank line is passed on as an empty view, because substr(npos) would throw.
  return common::MatchKeyword(first == std::string_view::npos ? std::string_view() : line.substr(first),
                              kResourceTable, value);
}

// R for "REPLACEMODE" (blanks after it do not count), else U.
char BlockDefaultAction(std::string_view modeWord) {
  const size_t last = modeWord.find_last_not_of(" \t");
  modeWord = last == std::string_view::npos ? std::string_view() : modeWord.substr(0, last + 1);
  return EqualsIgnoringCase(modeWord, "REPLACEMODE") ? 'R' : 'U';
}

// A string's text up to its closing (unescaped) double quote, or the end.
std::string ReadQuoted(std::string_view& rest) {
  // `rest` must start just after the opening quote and is left just after the closing one: from
  // `a\"b" "X=1;"` the result is `a"b`, and ` "X=1;"` remains.
  std::string text;
  while (!rest.empty()) {
    const char c = rest.front();
    if (c == '"') {
      rest.remove_prefix(1);
      return text;
    }
    // A backslash before any other character stands for itself, so `C:\OS2` stays as it is, while
    // `C:\\` gives `C:\`.
    if (c == '\\' && rest.size() > 1 && (rest[1] == '\\' || rest[1] == '"')) {
      text.push_back(rest[1]);
      rest.remove_prefix(2);
      continue;
    }
    text.push_back(c);
    rest.remove_prefix(1);
  }
  return text;
}

// Cuts the text before the next ';' off the key: "A;B" gives "A" and leaves "B", the next call
// gives "B", and further calls give empty fields. The result is a view into the caller's text,
// which must outlive it.
std::string_view NextField(std::string_view& key) {
  const size_t end = key.find(';');
  const std::string_view field = key.substr(0, end);
  key.remove_prefix(end == std::string_view::npos ? key.size() : end + 1);
  return field;
}

ObjectRecord ReadObjectEntry(std::string_view rest, char defaultAction) {
  // Must come first: it moves `rest` past the key string, where the search for the setup string
  // begins.
  const std::string keyText = ReadQuoted(rest);
  std::string setup;
  bool hasSetup = false;
  const size_t quote = rest.find_first_not_of(' ');
  if (quote != std::string_view::npos && rest[quote] == '"') {
    rest.remove_prefix(quote + 1);
    setup = ReadQuoted(rest);
    hasSetup = true;
  }
  ObjectRecord record;
  std::string_view key = keyText;
  if (!key.empty() && key.front() == ';') key.remove_prefix(1);
  else record.title = std::string(NextField(key).substr(0, kMaxTitleLength));
  record.className = std::string(NextField(key).substr(0, kMaxClassLength));
  record.location = std::string(NextField(key).substr(0, kMaxLocationLength));
  const std::string_view actionWord = NextField(key);
  // Only the first character of the word counts, in the case it was read: "REPLACE" gives 'R'. A
  // missing or blank word takes the action of the enclosing block.
  record.action = actionWord.empty() || actionWord.front() == ' ' ? defaultAction : actionWord.front();
  // A setup string of one blank counts as no setup.
  if (setup == " ") setup.clear();
  if (hasSetup && !setup.empty()) {
    // Closes the last setting like the others before splitting: "A=1;B=2" becomes "A=1;B=2;".
    if (setup.back() != ';') setup.push_back(';');
    SplitSetupString(setup, record);
  }
  return record;
}

// The reverse of ReadQuoted: `C:\` becomes `C:\\`, so that a backslash at the end cannot swallow
// the closing quote.
std::string Escaped(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == '\\' || c == '"') result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

// The action word of a record that resource files can hold; null otherwise.
const char* ResourceWord(char action) {
  const ActionInfo* info = FindAction(action);
  return info ? info->resourceWord : nullptr;
}

// `  "PM_InstallObject" "title;class;location;WORD" "setup" ` and CR LF.
void AppendObjectEntry(std::string& text, const ObjectRecord& record) {
  const char* word = ResourceWord(record.action);
  if (!word) return;
  const ResourceEntry entry = FlattenRecordForResource(record);
  text.append(kEntryFormatStart);
  text.append(Escaped(entry.title) + ';' + Escaped(entry.className) + ';' + Escaped(entry.location) + ';' + word);
  text.append("\" \"" + Escaped(entry.setup) + "\" \r\n");
}

// The desktop entry from the last WPDesktop record, ended by LF alone.
std::string DesktopEntryLine(const ObjectRecord& desktop) {
  ResourceEntry entry = FlattenRecordForResource(desktop);
  // The defaults apply only to parts the record leaves empty; the backslash is doubled later by
  // Escaped, so the file shows `?:\\`.
  if (entry.location.empty()) entry.location = "?:\\";
  if (entry.title.empty()) entry.title = "Desktop";
  if (entry.setup.find("OBJECTID=<WP_DESKTOP>") == std::string::npos) entry.setup += "OBJECTID=<WP_DESKTOP>;";
  return kEntryFormatStart + Escaped(entry.title) + ";WPDesktop;" + Escaped(entry.location) + "\" \"" +
         Escaped(entry.setup) + "\"\n";
}

// Points into the list, so the result holds only while the records stay unchanged; null when no
// record has exactly this class name.
const ObjectRecord* LastDesktopRecord(const RecordList& list) {
  const ObjectRecord* last = nullptr;
  for (const ListedRecord& listed : list.records)
    if (listed.record.className == "WPDesktop") last = &listed.record;
  return last;
}

// The desktop record is left out because it goes into the template's first block. With no other
// records the block is still written, empty.
std::string ObjectBlock(const RecordList& list) {
  std::string text = "STRINGTABLE REPLACEMODEOFF\r\nBEGIN\r\n";
  for (const ListedRecord& listed : list.records)
    if (listed.record.className != "WPDesktop") AppendObjectEntry(text, listed.record);
  return text + "END\r\n";
}

// The template's lines whole, without their line ends.
template <typename Handle>
void ForEachWholeLine(std::string_view text, Handle handle) {
  // A last line without a line feed is handed on too: "A\r\nB" gives "A" and "B". Lines are not
  // cut to a maximum length, since the caller ends each copied line with CR LF and would break a
  // long one.
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    handle(line);
  }
}

}  // namespace

void ParseResourceFile(std::string_view text, RecordList& list) {
  list = RecordList{};
  // Holds for entries ahead of the first STRINGTABLE line; after that each such line sets it anew.
  char defaultAction = 'R';
  ForEachRecordLine(text, [&](std::string_view line) {
    std::string_view value;
    const LONG kind = ClassifyLine(line, &value);
    if (kind == kBlockStart) defaultAction = BlockDefaultAction(value);
    if (kind == kObjectEntry) list.Append(ReadObjectEntry(value, defaultAction));
  });
  if (list.records.empty()) list.Append(ObjectRecord{});
}

APIRET ReadResourceFile(std::string_view path, const RunSession& session, RecordList& list) {
  std::string text;
  // Read before the list is touched, so a failure leaves the old records in place.
  if (ReadWholeFile(path, text) != NO_ERROR) return 1;
  WriteFileBanner(session, FormatMessage(kProcessingResourceFile, std::string(path).c_str()));
  ParseResourceFile(text, list);
  return NO_ERROR;
}

ResourceEntry FlattenRecordForResource(const ObjectRecord& record) {
  // BuildSetupString joins the styles and the object id to the setup text, as the format has no
  // fields of their own for them.
  return {record.title, record.className, record.location, BuildSetupString(record)};
}

std::string ResourceFileText(const RecordList& list) {
  std::string text = "\r\nCODEPAGE 850\r\n\r\nSTRINGTABLE\r\nBEGIN\r\n\r\n";
  for (int i = 0; i < 10; ++i) text.append("  \"\"\r\n");
  text.append("\r\nEND\r\n\r\nSTRINGTABLE REPLACEMODEOFF\r\nBEGIN\r\n");
  // Unlike ObjectBlock, this writes WPDesktop records as well.
  for (const ListedRecord& listed : list.records) AppendObjectEntry(text, listed.record);
  text.append("END\r\n");
  text.push_back('\0');
  return text;
}

std::string DesktopResourceFileText(std::string_view templateText, const RecordList& list) {
  const ObjectRecord* desktop = LastDesktopRecord(list);
  std::string text;
  int begins = 0;
  bool inBlock = false;
  ForEachWholeLine(templateText, [&](std::string_view line) {
    const LONG kind = ClassifyLine(line, nullptr);
    if (kind == kObjectEntry) {
      // Object entries survive only within the first block; the list's own records take the place
      // of the others.
      if (begins != 1 || !inBlock) return;
      // Without a desktop record in the list, the template's own desktop line is copied below.
      if (line.find("WPDesktop") != std::string_view::npos && desktop) {
        text.append(DesktopEntryLine(*desktop));
        return;
      }
    }
    text.append(line);
    text.append("\r\n");
    if (kind == kBegin) {
      ++begins;
      inBlock = true;
    }
    if (kind == kEnd) {
      inBlock = false;
      // The END line has already been copied, so the new block follows the template's second block
      // rather than landing inside it.
      if (begins == 2) text.append(ObjectBlock(list));
    }
  });
  return text;
}

APIRET WriteResourceFile(std::string_view path, RecordList& list) {
  if (APIRET rc = ReplaceWholeFile(path, ResourceFileText(list))) return rc;
  list.changed = false;
  return NO_ERROR;
}

std::string SystemResourceFilePath() { return std::string(1, os2::dos::BootDriveLetter()) + ":" + kSystemResourceFile; }

APIRET WriteDesktopResourceFile(std::string_view path, RecordList& list) {
  std::string templateText;
  // The template is read before the target is replaced, so a failed read leaves the target alone.
  if (APIRET rc = ReadWholeFile(SystemResourceFilePath(), templateText)) return rc;
  if (APIRET rc = ReplaceWholeFile(path, DesktopResourceFileText(templateText, list))) return rc;
  list.changed = false;
  return NO_ERROR;
}

}  // namespace wdobjed
