#include "object_make_file.h"

#include "common/keywords.h"
#include "dos/os2err.h"
#include "messages.h"
#include "record_lines.h"

namespace wdobjed {

namespace {

enum Keyword : LONG { kClass, kTitle, kLocation, kSetup, kAction, kComment };

const common::KeywordEntry kKeywordTable[] = {
    {"CLASS", kClass, " =:\t\","},   {"TITLE", kTitle, " =:\t\","}, {"LOCATION", kLocation, " =:\t\","},
    {"SETUP", kSetup, " =:\t\","},   {"ACTION", kAction, " =:\t\","}, {"", 0, ""},
};

// Comments that end a setup continuation.
const common::KeywordEntry kCommentTable[] = {
    {"*", kComment, ""}, {"REM", kComment, ""}, {"//", kComment, ""}, {"/*", kComment, ""}, {"", 0, ""},
};

constexpr std::string_view kDelimiters = " =:\t\",";

std::string_view UpToQuote(std::string_view value) { return value.substr(0, value.find('"')); }

bool IsSemicolonComment(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  return first != std::string_view::npos && line[first] == ';';
}

void SetField(std::string& field, std::string_view value, size_t limit) {
  value = UpToQuote(value);
  if (!value.empty()) field.assign(value.substr(0, limit));
}

// The grammar's state over the lines of one file.
class MakeFileParser {
 public:
  MakeFileParser(const RunSession& session, bool substituteAsRead, std::function<void(WorkingRecord&)> complete)
      : session_(session), substituteAsRead_(substituteAsRead), complete_(std::move(complete)) {}

  void Line(std::string_view line) {
    if (IsSemicolonComment(line)) return;
    std::string_view value;
    const LONG keyword = common::MatchKeyword(line, kKeywordTable, &value);
    if (keyword != common::kNoKeyword) return KeywordLine(keyword, value);
    if (common::MatchKeyword(line, kCommentTable, nullptr) != common::kNoKeyword) {
      continuation_ = false;
      return;
    }
    if (continuation_) AppendSetup(line, line.substr(std::min(line.find_first_not_of(kDelimiters), line.size())));
  }

  // The fields read since the last ACTION line.
  const WorkingRecord& Pending() const { return record_; }

 private:
  void KeywordLine(LONG keyword, std::string_view value) {
    continuation_ = false;
    switch (keyword) {
      case kClass: return SetField(record_.className, value, kMaxClassLength);
      case kTitle: return SetField(record_.title, value, kMaxTitleLength);
      case kLocation: return SetField(record_.location, value, kMaxLocationLength);
      case kSetup:
        continuation_ = true;
        return AppendSetup(value, value);
      case kAction:
        record_.action = value.empty() ? '\0' : value.front();
        complete_(record_);
        record_ = WorkingRecord{};
        return;
    }
  }

  // `counted` is the text whose length decides whether the line fits.
  void AppendSetup(std::string_view counted, std::string_view value) {
    if (record_.setup.size() + counted.size() >= kMaxSetupLength) {
      continuation_ = false;
      return;
    }
    record_.setup.append(UpToQuote(value));
    if (substituteAsRead_ && !session_.homeLocation.empty()) ReplaceHomeToken(record_.setup, session_.homeLocation);
  }

  const RunSession& session_;
  const bool substituteAsRead_;
  std::function<void(WorkingRecord&)> complete_;
  WorkingRecord record_;
  bool continuation_ = false;
};

ObjectRecord EditRecord(WorkingRecord& working, const RunSession& session, RecordList& list) {
  ObjectRecord record;
  record.className = working.className;
  record.title = working.title;
  record.location = working.location;
  if (IsHomeToken(record.location)) list.usesHome = true;
  if (!session.homeLocation.empty()) ReplaceHomeToken(working.setup, session.homeLocation);
  record.action = working.action;
  SplitSetupString(working.setup, record);
  return record;
}

void AppendLine(std::string& text, std::string_view keyword, std::string_view value) {
  text.append(keyword);
  text.push_back('"');
  text.append(value);
  text.append("\"\r\n");
}

}  // namespace

void ParseObjectMakeFile(std::string_view text, const RunSession& session, RecordList& list) {
  list = RecordList{};
  MakeFileParser parser(session, false,
                        [&](WorkingRecord& working) { list.Append(EditRecord(working, session, list)); });
  ForEachRecordLine(text, [&](std::string_view line) { parser.Line(line); });
  if (!list.records.empty()) return;
  WorkingRecord rest = parser.Pending();
  ObjectRecord only;
  only.className = rest.className;
  only.title = rest.title;
  only.location = rest.location;
  if (IsHomeToken(only.location)) list.usesHome = true;
  list.Append(only);
}

void ParseObjectMakeFile(std::string_view text, const RunSession& session, const RecordRunner& run) {
  MakeFileParser parser(session, true, [&](WorkingRecord& working) {
    if (!session.homeLocation.empty() && IsHomeToken(working.location))
      working.location = session.homeLocation.substr(0, kMaxLocationLength);
    run(working);
  });
  ForEachRecordLine(text, [&](std::string_view line) { parser.Line(line); });
}

APIRET ReadObjectMakeFile(std::string_view path, const RunSession& session, RecordList& list) {
  std::string text;
  if (ReadWholeFile(path, text) != NO_ERROR) return 1;
  WriteFileBanner(session, FormatMessage(kProcessingObjectFile, std::string(path).c_str()));
  ParseObjectMakeFile(text, session, list);
  return NO_ERROR;
}

APIRET ReadObjectMakeFile(std::string_view path, const RunSession& session, const RecordRunner& run) {
  std::string text;
  if (ReadWholeFile(path, text) != NO_ERROR) return 1;
  WriteFileBanner(session, FormatMessage(kProcessingObjectFile, std::string(path).c_str()));
  ParseObjectMakeFile(text, session, run);
  return NO_ERROR;
}

std::string ObjectMakeFileText(const RecordList& list) {
  std::string text;
  for (const ListedRecord& listed : list.records) {
    const ObjectRecord& record = listed.record;
    if (!record.className.empty()) AppendLine(text, "class    ", record.className);
    if (!record.location.empty()) AppendLine(text, "location ", record.location);
    if (!record.title.empty()) AppendLine(text, "title    ", record.title);
    for (std::string_view setting : SetupTextSettings(record.setupText))
      AppendLine(text, "setup    ", std::string(setting) + ';');
    for (size_t i = 0; i < kStyleCount; ++i)
      if (record.styles[i] != Style::Unset) AppendLine(text, "setup    ", StyleSetting(i, record.styles[i]) + ';');
    if (!record.objectId.empty()) AppendLine(text, "setup    ", "OBJECTID=" + record.objectId + ';');
    text.append("action   ");
    if (record.action != '\0') text.push_back(record.action);
    text.append("\r\n\r\n");
  }
  text.push_back('\0');
  return text;
}

APIRET WriteObjectMakeFile(std::string_view path, RecordList& list) {
  if (APIRET rc = ReplaceWholeFile(path, ObjectMakeFileText(list))) return rc;
  list.changed = false;
  return NO_ERROR;
}

}  // namespace wdobjed
