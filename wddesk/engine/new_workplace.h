// A new workplace beside the running one, built the way the system builds
// its first desktop: the profile builder MAKEINI.EXE turns a user resource
// file (by default INI.RC) into a new user profile, and a system resource
// file into a new system profile (or the running system profile is
// copied). The workplace takes a free slot (workplace_slots.h), gets a
// desktop of its own (desktop_resource_file.h), the hardware-related
// entries of the running workplace, and is made the running one at once.
//
// MAKEINI is started through RunProgram with each argument quoted as the
// system's argument splitting expects, so a path with blanks stays one
// argument and cannot change what runs. Its exit code is not looked at; the
// built user profile is judged by CheckUserProfile.
//
// Progress: 264 at the start, 142, 143, 263 for the running workplace, 196
// for the desktop resource file, 144, the MAKEINI command line, 270 (and
// 269 when the profile is rejected), 145, 263, the carried entries (273,
// 271, 272, 257, 258), 260 and 265 at the end; a failed PrfReset reports
// 274 instead of 265.
//
// Choices of this implementation:
//  - A user resource file that does not exist is "not found" (268) like
//    one whose full name cannot be resolved: nothing is changed.
//  - A desktop resource file that cannot be written ends the operation
//    (163 with the error): built from the unchanged script, the new
//    workplace would take the running desktop's directory as its own.
//  - A user profile that MAKEINI did not create fails the validity test
//    (269), as a profile builder that could not run must: the test itself
//    passes a missing file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/command_line.h"
#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// Place numbers reported with string 195.
inline constexpr ULONG kPlaceProfileBuilderStart = 5423;
inline constexpr ULONG kPlaceSystemProfileCopy = 5467;       // no system resource file set
inline constexpr ULONG kPlaceSystemProfileCopyEmpty = 5456;  // set, but empty

inline constexpr char kProfileBuilder[] = "MAKEINI.EXE";

// One argument of a command line, quoted so that the system's splitting
// gives it back unchanged.
using os2::dos::QuotedArgument;
// "MAKEINI.EXE" and its two arguments, quoted.
std::string ProfileBuilderCommand(std::string_view profile, std::string_view resourceFile);

// 1 when the new workplace was made running, and also when a resource file
// is missing or the built profile is invalid (with their messages); 0 when
// the final reset failed; 8 when memory runs out; the slot choice's error
// when no slot is left.
ULONG CreateNewWorkplace(HAB hab, std::optional<std::string_view> userResourceFile,
                         std::optional<std::string_view> systemResourceFile);

}  // namespace wddesk
