#include "messages.h"

#include <cstdarg>
#include <cstdio>

namespace wdobjed {

namespace {

struct StringEntry {
  ULONG id;
  const char* text;
};

constexpr StringEntry kStrings[] = {
    {kTitleString, "Object Editor"},
    {kUntitledString, "Untitled"},
    {kProductString, "Object Editor"},
    {kVersionString, "Version"},
    {kProcessingObjectFile, "Processing Object File %s"},
    {kProcessingComplete, "Object Make File processing is complete"},
    {kCreatedObject, "Created object '%s',"},
    {kCreateFailed, "Failed to create object '%s'"},
    {kDeletedObject, "Successfully deleted object '%s';"},
    {kDeleteFailed, "Failed to delete object '%s';"},
    {kObjectNotFound, "Could not find object '%s';"},
    {kUpdatedObject, "Updated object '%s' with '%s'"},
    {kUpdateFailed, "Failed to update object '%s'"},
    {kInvalidAction, "Invalid Action code '%c'"},
    {kDefaultLogName, "WDOBJED.LOG"},
    {kHomeTokenString, "<HOME>"},
    {kObjectSkipped, "Object skipped because 'HOME' location not specified"},
    {kClassNotRegistered, "Class %s not registered"},
    {kProcessingResourceFile, "Processing Resource File %s"},
};

}  // namespace

std::string_view LoadString(ULONG id) {
  for (const StringEntry& entry : kStrings)
    if (entry.id == id) return entry.text;
  return {};
}

std::string FormatMessage(ULONG id, ...) {
  const std::string format(LoadString(id));
  char buffer[kMaxMessageLength + 1];
  va_list arguments;
  va_start(arguments, id);
  const int length = std::vsnprintf(buffer, sizeof buffer, format.c_str(), arguments);
  va_end(arguments);
  return length < 0 ? std::string() : std::string(buffer);
}

}  // namespace wdobjed
