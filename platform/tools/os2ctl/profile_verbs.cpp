// os2ctl's profile verbs: ini get / set / dump, and running.
// FILE is an OS/2 path, or USER / SYSTEM for the running pair.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/state.h"
#include "prf/prf.h"
#include "verbs.h"

namespace os2ctl {

namespace {

int RunIni(Args args);
int RunRunning(Args args);

const Verb kProfileVerbs[] = {
    {"ini", "get FILE APP KEY | set FILE APP KEY TEXT | dump FILE", RunIni},
    {"running", "", RunRunning},
};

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
    char text[32];
    std::snprintf(text, sizeof text, "error %#x", static_cast<unsigned>(error_));
    return text;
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

// Printable text with a final zero byte is shown as text, anything else as hex.
std::string Readable(const std::string& value) {
  bool text = !value.empty() && value.back() == '\0';
  for (size_t i = 0; text && i + 1 < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    text = c >= 0x20 && c != 0x7F;
  }
  if (text) return "\"" + value.substr(0, value.size() - 1) + "\"";
  std::string hex = "hex";
  char byte[4];
  for (unsigned char c : value) {
    std::snprintf(byte, sizeof byte, " %02X", c);
    hex += byte;
  }
  return hex;
}

int IniGet(const Verb& verb, Args args) {
  if (args.size() != 4) return Usage(verb);
  ProfileArg profile(args[1]);
  if (!profile.Ok()) return Missing(args[1], profile.Reason());
  std::string data;
  if (!ReadEntry(profile.Handle(), args[2].c_str(), args[3].c_str(), data))
    return Missing(args[1] + " " + args[2] + " " + args[3], "no such entry");
  std::fwrite(data.data(), 1, data.size(), stdout);
  std::fflush(stdout);
  return 0;
}

int IniSet(const Verb& verb, Args args) {
  if (args.size() != 5) return Usage(verb);
  ProfileArg profile(args[1]);
  if (!profile.Ok()) return Missing(args[1], profile.Reason());
  if (!PrfWriteProfileString(profile.Handle(), args[2].c_str(), args[3].c_str(), args[4].c_str()) ||
      !profile.Close()) {
    std::fprintf(stderr, "os2ctl: cannot write %s (error %#x)\n", args[1].c_str(), WinGetLastError(0));
    return 1;
  }
  return 0;
}

int IniDump(const Verb& verb, Args args) {
  if (args.size() != 2) return Usage(verb);
  ProfileArg profile(args[1]);
  if (!profile.Ok()) return Missing(args[1], profile.Reason());
  std::string apps;
  if (!ReadEntry(profile.Handle(), nullptr, nullptr, apps)) return Missing(args[1], "cannot be read");
  for (const std::string& app : SplitNames(apps)) {
    std::printf("[%s]\n", app.c_str());
    std::string keys;
    if (!ReadEntry(profile.Handle(), app.c_str(), nullptr, keys)) continue;
    for (const std::string& key : SplitNames(keys)) {
      std::string value;
      if (!ReadEntry(profile.Handle(), app.c_str(), key.c_str(), value)) continue;
      std::printf("  %s = %s\n", key.c_str(), Readable(value).c_str());
    }
  }
  std::fflush(stdout);
  return 0;
}

int RunIni(Args args) {
  const Verb& verb = kProfileVerbs[0];
  if (args.empty()) return Usage(verb);
  if (args[0] == "get") return IniGet(verb, args);
  if (args[0] == "set") return IniSet(verb, args);
  if (args[0] == "dump") return IniDump(verb, args);
  return Usage(verb);
}

int RunRunning(Args args) {
  if (!args.empty()) return Usage(kProfileVerbs[1]);
  os2::dos::SystemState state = os2::dos::CurrentSystemState();
  if (state.userProfile.empty()) return Missing("the running profiles", "no system start yet");
  std::printf("%s\n%s\n", state.userProfile.c_str(), state.systemProfile.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace

std::span<const Verb> ProfileVerbs() { return kProfileVerbs; }

}  // namespace os2ctl
