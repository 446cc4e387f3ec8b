// os2ctl's profile verbs: ini get / set / dump, and running.
// FILE is an OS/2 path, or USER / SYSTEM for the running pair.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/state.h"
#include "prf/prf.h"
#include "profile_values.h"
#include "verbs.h"

namespace os2ctl {

namespace {

bool SameWord(const std::string& a, const char* b) {
  std::string upper;
  for (char c : a) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == b;
}

// An open profile, closed again unless it is one of the running pair.
class ProfileArg {
 public:
  explicit ProfileArg(const std::string& file) {
    if (SameWord(file, "USER")) {
      handle_ = HINI_USERPROFILE;
    } else if (SameWord(file, "SYSTEM")) {
      handle_ = HINI_SYSTEMPROFILE;
    } else {
      handle_ = PrfOpenProfile(0, file.c_str());
      opened_ = handle_ != 0;
      if (!opened_) error_ = WinGetLastError(0);
    }
  }
  ~ProfileArg() {
    if (opened_) PrfCloseProfile(handle_);
  }
  ProfileArg(const ProfileArg&) = delete;
  ProfileArg& operator=(const ProfileArg&) = delete;

  HINI Handle() const { return handle_; }
  bool Ok() const { return handle_ != 0; }
  std::string Reason() const {
    const ERRORID id = error_ & 0xFFFF;
    const char* what = id == PMERR_INI_FILE_CORRUPT ? "not a profile, or a damaged one" : "cannot be opened";
    return std::string(what) + ": " + ErrorText(error_);
  }
  // Closes now, so a failed write-back reaches the exit code.
  bool Close() {
    if (!opened_) return true;
    opened_ = false;
    return PrfCloseProfile(handle_) == TRUE;
  }

 private:
  HINI handle_ = 0;
  bool opened_ = false;
  ERRORID error_ = 0;
};

bool ReadEntry(HINI hini, const char* app, const char* key, std::string& data) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, app, key, &size)) return false;
  data.assign(size, '\0');
  ULONG length = size;
  if (!PrfQueryProfileData(hini, app, key, data.data(), &length)) return false;
  data.resize(length);
  return true;
}

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

struct IniWords {
  std::string file, app, key, text;
};
IniWords words;

int IniGet() {
  ProfileArg profile(words.file);
  if (!profile.Ok()) return Missing(words.file, profile.Reason());
  std::string data;
  if (!ReadEntry(profile.Handle(), words.app.c_str(), words.key.c_str(), data))
    return Missing(words.file + " " + words.app + " " + words.key, "no such entry");
  std::fwrite(data.data(), 1, data.size(), stdout);
  std::fflush(stdout);
  return 0;
}

int IniSet() {
  ProfileArg profile(words.file);
  if (!profile.Ok()) return Missing(words.file, profile.Reason());
  if (!PrfWriteProfileString(profile.Handle(), words.app.c_str(), words.key.c_str(), words.text.c_str()) ||
      !profile.Close())
    return Missing(words.file, "cannot be written: " + ErrorText(WinGetLastError(0)));
  return 0;
}

void DumpApplication(HINI hini, const std::string& app) {
  std::printf("[%s]\n", ForTerminal(app).c_str());
  std::string keys;
  if (!ReadEntry(hini, app.c_str(), nullptr, keys)) return;
  for (const std::string& key : SplitNames(keys)) {
    std::string value;
    if (!ReadEntry(hini, app.c_str(), key.c_str(), value)) continue;
    std::vector<std::string> lines = DescribeProfileValue(app, key, value);
    std::printf("  %s = %s\n", ForTerminal(key).c_str(), lines.front().c_str());
    for (size_t i = 1; i < lines.size(); ++i) std::printf("      %s\n", lines[i].c_str());
  }
}

int IniDump() {
  ProfileArg profile(words.file);
  if (!profile.Ok()) return Missing(words.file, profile.Reason());
  std::string apps;
  if (!ReadEntry(profile.Handle(), nullptr, nullptr, apps)) return Missing(words.file, "cannot be read");
  for (const std::string& app : SplitNames(apps)) DumpApplication(profile.Handle(), app);
  std::fflush(stdout);
  return 0;
}

int Running() {
  os2::dos::SystemState state = os2::dos::CurrentSystemState();
  if (state.userProfile.empty()) return Missing("the running profiles", "no system start yet");
  std::printf("%s\n%s\n", state.userProfile.c_str(), state.systemProfile.c_str());
  std::fflush(stdout);
  return 0;
}

void AddFileArgument(CLI::App* verb) {
  InCodePage(verb->add_option("FILE", words.file, "an OS/2 path of a profile, or USER / SYSTEM for the running pair")
                 ->required());
}

void AddEntryArguments(CLI::App* verb) {
  AddFileArgument(verb);
  InCodePage(verb->add_option("APP", words.app, "the application")->required());
  InCodePage(verb->add_option("KEY", words.key, "the key")->required());
}

}  // namespace

void AddProfileVerbs(CLI::App& app) {
  CLI::App* ini = AddVerb(app, "ini", "get|set|dump ...", "profile entries (OS2.INI and the like)");
  ini->require_subcommand(1);
  CLI::App* get = AddVerb(*ini, "get", "FILE APP KEY", "the value's raw bytes on stdout");
  AddEntryArguments(get);
  OnRun(get, IniGet);
  CLI::App* set = AddVerb(*ini, "set", "FILE APP KEY TEXT", "write a string entry");
  AddEntryArguments(set);
  InCodePage(set->add_option("TEXT", words.text, "the string (-- before it when it starts with -)")->required());
  OnRun(set, IniSet);
  CLI::App* dump = AddVerb(*ini, "dump", "FILE",
                           "a readable listing: strings, numbers, name lists, handle blocks and object "
                           "records decoded, the rest in hex");
  AddFileArgument(dump);
  OnRun(dump, IniDump);

  CLI::App* running = AddVerb(app, "running", "", "the running user and system profile, one a line");
  OnRun(running, Running);
}

}  // namespace os2ctl
