// WDDESK's command line. Every argument is read in upper case and searched
// for each switch name as a substring, so one argument may carry several
// switches and a switch counts wherever it stands in the argument. A switch
// with a value takes the text after the first "=" that follows its name in
// that argument; without one the switch does nothing. Numbers are decimal
// with optional leading blanks and sign; anything else reads as 0. Unknown
// arguments are ignored.
//
// Two passes: the first (/PROF, /RSP) runs before the settings profile is
// located, the second (everything else) after the response file was read,
// so the command line wins over the response file. Lasting switches are
// written straight into the settings profile (settings/settings_profile.h);
// this run sees them when the entry loads the settings again.
//
// /DESKTOP=name looks the name up among the on-line workplaces without
// regard to case: the command line arrives in upper case while the list
// keeps names as they were typed ("Desktop"), and the profile layer
// compares key names exactly. An exact match is preferred.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"
#include "run_state.h"

namespace wddesk {

class WorkplaceSettings;

// The arguments after the program name, each in upper case.
std::vector<std::string> UpperCaseArguments(int argc, const char* const* argv);

// Whether `argument` holds the switch name.
bool HasSwitch(std::string_view argument, std::string_view name);
// The text after the first "=" behind the switch name; none when the
// switch is absent or has no "=".
std::optional<std::string> SwitchValue(std::string_view argument, std::string_view name);
// Leading blanks, an optional sign and decimal digits; 0 when none.
LONG ReadNumber(std::string_view text);

// /?, -h and --help (the whole argument), --version, /LIST and
// /VERIFY[=n]; the last one given counts. They are read before anything
// else, since help and the version line need neither settings nor system.
void ReadInquiry(std::span<const std::string> arguments, RunState& state);

// The first switch value that cannot be used as it stands, described for
// stderr ("/LOC=C:\ABC... (5600 characters) is longer than 259
// characters"); none when every value fits. Checked before either pass,
// so that a value that would be cut short or refused later changes and
// stores nothing: paths fit the 260-character buffers with their zero
// byte (/PROF with "\WENDARO.INI" added), a /DESKTOP name the 40
// characters of an on-line workplace name.
std::optional<std::string> FindUnusableValue(std::span<const std::string> arguments);

// /PROF=directory remembers directory\WENDARO.INI as the settings profile
// location; /RSP=file becomes the record's response file.
void ReadFirstPass(std::span<const std::string> arguments, WorkplaceSettings& settings);
// Every other switch, argument by argument, in the order of the table in
// command_line.cpp.
void ReadSecondPass(std::span<const std::string> arguments, RunState& state, WorkplaceSettings& settings);

}  // namespace wddesk
