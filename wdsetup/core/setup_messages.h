// The installer's texts (its string table) and the filling of their
// %s, %lu and %lX fields.
#pragma once

#include <string>

#include "dos/os2def.h"

namespace wdsetup {

enum MessageId : ULONG {
  kVersionWord = 129,
  kCopying = 130,
  kCopyFailed = 131,
  kModuleNotLoaded = 134,
  kRegisterFailed = 135,
  kReplaceFailed = 136,
  kRegistered = 137,
  kDeregistering = 138,
  kDeregisterFailed = 139,
  kShutdownThenRemove = 140,
  kShutdownRequired = 141,
  kInstallCompleted = 142,
  kNotInLibpath = 144,
  kUpdatingConfigSys = 145,
  kCreatingTargets = 146,
  kTargetsFailed = 148,
  kInstallAborted = 149,
  kObjectNotCreated = 150,
  kObjectCreated = 151,
};

inline constexpr char kVersionNumber[] = "1.20";
inline constexpr char kVersionDate[] = "May 24 1996";

// The text of a string-table entry, unfilled ("" for an unknown id).
const char* MessageText(ULONG id);

// The entry with its fields filled in order; numbers go to %lu and %lX.
std::string Message(ULONG id);
std::string Message(ULONG id, const std::string& a);
std::string Message(ULONG id, const std::string& a, const std::string& b);
std::string Message(ULONG id, ULONG number, const std::string& a);
std::string Message(ULONG id, ULONG number, const std::string& a, const std::string& b);

// "Version 1.20 May 24 1996", as the logo shows it.
std::string VersionText();
// "Version 1.20": the progress window's version line, above its date line.
std::string VersionNumberText();

}  // namespace wdsetup
