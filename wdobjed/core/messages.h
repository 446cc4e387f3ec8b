// WDOBJED's string table: the texts its runs, readers and windows show.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace wdobjed {

enum StringId : ULONG {
  kTitleString = 2,           // "Object Editor"  (message box title)
  kUntitledString = 9,        // "Untitled"
  kProductString = 429,       // "Object Editor"
  kVersionString = 430,       // "Version"
  kProcessingObjectFile = 431,
  kProcessingComplete = 432,
  kCreatedObject = 433,
  kCreateFailed = 434,
  kDeletedObject = 435,
  kDeleteFailed = 436,
  kObjectNotFound = 437,
  kUpdatedObject = 438,
  kUpdateFailed = 439,
  kInvalidAction = 440,
  kDefaultLogName = 441,      // "WDOBJED.LOG"
  kHomeTokenString = 443,     // "<HOME>"
  kObjectSkipped = 445,
  kClassNotRegistered = 514,
  kProcessingResourceFile = 515,
};

inline constexpr size_t kMaxMessageLength = 1023;
inline constexpr char kVersionNumber[] = "1.20";
inline constexpr char kVersionDate[] = "Jun 12 1996";

// The text of a string id; empty for an id the table does not hold.
std::string_view LoadString(ULONG id);

// The template of `id` filled printf-style with the arguments (C strings
// and characters, as the template says), cut at kMaxMessageLength.
std::string FormatMessage(ULONG id, ...);

}  // namespace wdobjed
