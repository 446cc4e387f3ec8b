#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "prf/prf.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"

namespace wddesk {

std::vector<std::string> UpperCaseArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    for (char& c : argument) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

bool HasSwitch(std::string_view argument, std::string_view name) {
  return argument.find(name) != std::string_view::npos;
}

std::optional<std::string> SwitchValue(std::string_view argument, std::string_view name) {
  const size_t at = argument.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t equals = argument.find('=', at + name.size());
  if (equals == std::string_view::npos) return std::nullopt;
  return std::string(argument.substr(equals + 1));
}

LONG ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0xFFFFFFFFLL) value = 0xFFFFFFFFLL;  // keeps the sum bounded; the cast below wraps like atol
  }
  return static_cast<LONG>(negative ? -value : value);
}

// --- Inquiries ----------------------------------------------------------------------

void ReadInquiry(std::span<const std::string> arguments, RunState& state) {
  for (const std::string& argument : arguments) {
    if (argument == "/?" || argument == "-H" || argument == "--HELP") state.inquiry = Inquiry::Help;
    if (argument == "--VERSION") state.inquiry = Inquiry::Version;
    if (HasSwitch(argument, "/LIST")) state.inquiry = Inquiry::List;
    if (HasSwitch(argument, "/VERIFY")) {
      state.inquiry = Inquiry::Verify;
      state.verifyGeneration = static_cast<ULONG>(ReadNumber(SwitchValue(argument, "/VERIFY").value_or("0")));
    }
  }
}

// --- Values that cannot be used -------------------------------------------------------

namespace {

struct ValueLimit {
  const char* name;
  size_t longest;
};

// "\WENDARO.INI" follows a /PROF directory.
constexpr size_t kLongestPath = kSettingsPathSize - 1;
constexpr ValueLimit kValueLimits[] = {
    {"/PROF", kLongestPath - 12}, {"/RSP", kLongestPath}, {"/LOG", kLongestPath}, {"/LOC", kLongestPath},
    {"/USR", kLongestPath},       {"/SYS", kLongestPath}, {"/URC", kLongestPath}, {"/SRC", kLongestPath},
    {"/DESKTOP", kWorkplaceNameSize},
};

std::string DescribeTooLong(const char* name, const std::string& value, size_t longest) {
  constexpr size_t kShown = 40;
  std::string text = std::string(name) + "=" + value.substr(0, kShown);
  if (value.size() > kShown) text += "...";
  return text + " (" + std::to_string(value.size()) + " characters) is longer than " + std::to_string(longest) +
         " characters";
}

}  // namespace

std::optional<std::string> FindUnusableValue(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments)
    for (const ValueLimit& limit : kValueLimits)
      if (auto value = SwitchValue(argument, limit.name); value && value->size() > limit.longest)
        return DescribeTooLong(limit.name, *value, limit.longest);
  return std::nullopt;
}

// --- First pass ---------------------------------------------------------------------

void ReadFirstPass(std::span<const std::string> arguments, WorkplaceSettings& settings) {
  for (const std::string& argument : arguments) {
    if (auto directory = SwitchValue(argument, "/PROF")) SetSettingsDirectory(*directory);
    if (auto file = SwitchValue(argument, "/RSP")) settings.SetResponseFile(*file);
  }
}

// --- Second pass --------------------------------------------------------------------

namespace {

struct SwitchContext {
  RunState& state;
  WorkplaceSettings& settings;
};

enum class TakesValue { No, Yes };

struct SwitchEntry {
  const char* name;
  TakesValue takesValue;
  void (*apply)(SwitchContext& context, const std::string& value);
};

ULONG Number(const std::string& value) { return static_cast<ULONG>(ReadNumber(value)); }

// The list's own spelling of an on-line workplace name, matched exactly
// first and then without regard to case.
std::optional<std::string> OnlineWorkplaceKey(std::string_view name) {
  const HINI profile = SettingsProfileHandle();
  if (profile == 0) return std::nullopt;
  ULONG size = 0;
  if (!PrfQueryProfileSize(profile, kDesktopsApplication, nullptr, &size) || size == 0) return std::nullopt;
  std::vector<char> keys(size + 1, '\0');
  if (!PrfQueryProfileData(profile, kDesktopsApplication, nullptr, keys.data(), &size)) return std::nullopt;
  std::optional<std::string> caseless;
  for (const std::string& key : SplitNameList(std::span<const char>(keys.data(), size + 1))) {
    if (key == name) return key;
    if (!caseless && key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        }))
      caseless = key;
  }
  return caseless;
}

void ReadDesktop(SwitchContext& context, const std::string& name) {
  RunState& state = context.state;
  PendingWorkplace pending{state.pendingUserProfile, state.pendingSystemProfile, state.pendingDesktopDirectory};
  if (auto key = OnlineWorkplaceKey(name)) ReadOnlineWorkplace(*key, pending);
  state.pendingUserProfile = pending.userProfile;
  state.pendingSystemProfile = pending.systemProfile;
  state.pendingDesktopDirectory = pending.desktopDirectory;
  WorkplaceSettings& settings = context.settings;
  if (pending.userProfile) settings.SetUserProfile(*pending.userProfile);
  if (pending.systemProfile) settings.SetSystemProfile(*pending.systemProfile);
  if (pending.userProfile && pending.systemProfile && pending.desktopDirectory)
    settings.SetDesktopDirectory(*pending.desktopDirectory);
}

// Searched in this order within every argument.
constexpr SwitchEntry kSwitches[] = {
    {"/LOG", TakesValue::Yes,
     [](SwitchContext&, const std::string& file) {
       if (!file.empty()) WriteLogFileSpec(file);
     }},
    {"/NOAUDIT", TakesValue::No, [](SwitchContext&, const std::string&) { WriteLogFileSpec(std::nullopt); }},
    {"/LOC", TakesValue::Yes,
     [](SwitchContext&, const std::string& directory) {
       if (!directory.empty()) WriteArchiveLocation(directory);
     }},
    {"/NOLOGO", TakesValue::No, [](SwitchContext& c, const std::string&) { c.state.showLogo = 0; }},
    {"/NOPROMPT", TakesValue::No,
     [](SwitchContext& c, const std::string&) {
       c.state.unattended = 1;
       c.state.showLogo = 0;
     }},
    {"/BACKUP", TakesValue::No, [](SwitchContext& c, const std::string&) { c.state.operation = Operation::Backup; }},
    {"/RESTORE", TakesValue::No, [](SwitchContext& c, const std::string&) { c.state.operation = Operation::Restore; }},
    {"/SWITCH", TakesValue::No, [](SwitchContext& c, const std::string&) { c.state.operation = Operation::Switch; }},
    {"/NEW", TakesValue::No, [](SwitchContext& c, const std::string&) { c.state.operation = Operation::NewWorkplace; }},
    {"/NOUPDATE", TakesValue::No, [](SwitchContext&, const std::string&) { WriteUpdateConfigSys(0); }},
    {"/UPDATE", TakesValue::No, [](SwitchContext&, const std::string&) { WriteUpdateConfigSys(1); }},
    {"/KEEPCONFIG", TakesValue::No, [](SwitchContext& c, const std::string&) { c.state.keepConfigSys = 1; }},
    {"/NOREUSE", TakesValue::No, [](SwitchContext&, const std::string&) { WriteReUseDefaultNames(0); }},
    {"/REUSE", TakesValue::No, [](SwitchContext&, const std::string&) { WriteReUseDefaultNames(1); }},
    {"/CLEANUP", TakesValue::No, [](SwitchContext&, const std::string&) { WriteCleanupAfterRestore(1); }},
    {"/NOCLEANUP", TakesValue::No, [](SwitchContext&, const std::string&) { WriteCleanupAfterRestore(0); }},
    {"/PORTABLE", TakesValue::No, [](SwitchContext&, const std::string&) { WriteRunPortabilityProcedure(1); }},
    {"/NOTPORTABLE", TakesValue::No, [](SwitchContext&, const std::string&) { WriteRunPortabilityProcedure(0); }},
    {"/MAXREVS", TakesValue::Yes, [](SwitchContext&, const std::string& n) { WriteMaxGenerations(Number(n)); }},
    {"/MAXDESKS", TakesValue::Yes, [](SwitchContext&, const std::string& n) { WriteMaxWorkplaces(Number(n)); }},
    {"/DESKTOP", TakesValue::Yes, ReadDesktop},
    {"/USR", TakesValue::Yes,
     [](SwitchContext& c, const std::string& path) {
       c.state.pendingUserProfile = path;
       c.settings.SetUserProfile(path);
     }},
    {"/SYS", TakesValue::Yes,
     [](SwitchContext& c, const std::string& path) {
       c.state.pendingSystemProfile = path;
       c.settings.SetSystemProfile(path);
     }},
    {"/URC", TakesValue::Yes,
     [](SwitchContext& c, const std::string& file) {
       c.state.pendingUserResourceFile = file;
       c.settings.SetUserResourceFile(file);
     }},
    {"/SRC", TakesValue::Yes,
     [](SwitchContext& c, const std::string& file) {
       c.state.pendingSystemResourceFile = file;
       c.settings.SetSystemResourceFile(file);
     }},
    {"/REV", TakesValue::Yes, [](SwitchContext& c, const std::string& n) { c.settings.SetRevisionLevel(Number(n)); }},
};

}  // namespace

void ReadSecondPass(std::span<const std::string> arguments, RunState& state, WorkplaceSettings& settings) {
  SwitchContext context{state, settings};
  for (const std::string& argument : arguments) {
    for (const SwitchEntry& entry : kSwitches) {
      if (entry.takesValue == TakesValue::No) {
        if (HasSwitch(argument, entry.name)) entry.apply(context, {});
        continue;
      }
      if (auto value = SwitchValue(argument, entry.name)) entry.apply(context, *value);
    }
  }
}

}  // namespace wddesk
