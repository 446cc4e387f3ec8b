// Building records and lists in tests, and showing them when a test fails.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "object_record.h"

namespace wdobjed {

inline void PrintTo(const ObjectRecord& record, std::ostream* out) {
  *out << "{action '" << (record.action ? std::string(1, record.action) : std::string("\\0")) << "' class \""
       << record.className << "\" title \"" << record.title << "\" location \"" << record.location
       << "\" id \"" << record.objectId << "\" setup \"" << record.setupText << "\" styles ";
  for (Style style : record.styles) *out << "-NY"[static_cast<int>(style)];
  *out << "}";
}

namespace test {

inline ObjectRecord Record(char action, std::string className, std::string title = {}, std::string location = {},
                           std::string setupText = {}, std::string objectId = {}) {
  ObjectRecord record;
  record.action = action;
  record.className = std::move(className);
  record.title = std::move(title);
  record.location = std::move(location);
  record.setupText = std::move(setupText);
  record.objectId = std::move(objectId);
  return record;
}

inline RecordList ListOf(const std::vector<ObjectRecord>& records) {
  RecordList list;
  for (const ObjectRecord& record : records) list.Append(record);
  return list;
}

}  // namespace test
}  // namespace wdobjed
