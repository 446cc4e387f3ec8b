// os2ctl: the emulated system's control tool. Finds the verb in the verb
// groups and hands it the words after it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/os2err.h"
#include "dos/prefix.h"
#include "verbs.h"

namespace os2ctl {

int Usage(const Verb& verb) {
  std::fprintf(stderr, "usage: os2ctl %s%s%s\n", verb.name, *verb.usage ? " " : "", verb.usage);
  return 2;
}

int Missing(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "os2ctl: %s: %s\n", what.c_str(), reason.c_str());
  return 1;
}

static const char* ErrorName(unsigned long rc) {
  switch (rc) {
    case ERROR_FILE_NOT_FOUND: return "file not found";
    case ERROR_PATH_NOT_FOUND: return "path not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
    case ERROR_INVALID_DRIVE: return "invalid drive";
    case ERROR_WRITE_PROTECT: return "drive is write-protected";
    case ERROR_NOT_READY: return "drive not ready";
    case ERROR_SHARING_VIOLATION: return "sharing violation";
    case ERROR_DISK_FULL: return "disk full";
    case ERROR_INVALID_NAME: return "invalid name";
    case ERROR_FILENAME_EXCED_RANGE: return "name too long";
    case ERROR_INVALID_EA_NAME: return "invalid extended attribute name";
    case ERROR_EAS_DIDNT_FIT: return "extended attributes do not fit";
    case ERROR_EA_FILE_CORRUPT: return "extended attributes damaged";
    default: return nullptr;
  }
}

std::string ErrorText(unsigned long rc) {
  std::string text = "error " + std::to_string(rc);
  if (const char* name = ErrorName(rc)) text += std::string(" (") + name + ")";
  return text;
}

static std::vector<std::span<const Verb>> VerbGroups() {
  return {SystemVerbs(), FileVerbs(), ProfileVerbs(), ShellVerbs()};
}

static const Verb* FindVerb(const std::string& name) {
  for (std::span<const Verb> group : VerbGroups())
    for (const Verb& verb : group)
      if (name == verb.name) return &verb;
  return nullptr;
}

static void PrintVerbs(std::FILE* out) {
  std::fprintf(out, "usage: os2ctl VERB ...   (the emulated OS/2 system in OS2_PREFIX)\n");
  for (std::span<const Verb> group : VerbGroups())
    for (const Verb& verb : group)
      std::fprintf(out, "  os2ctl %s%s%s\n", verb.name, *verb.usage ? " " : "", verb.usage);
  std::fprintf(out, "  os2ctl help\n");
}

// Every verb but init works on an existing system. A default prefix is made
// on first use; one named by OS2_PREFIX must have been made by init.
static bool SystemIsThere() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (os2::dos::PrefixIsExplicit() &&
      !fs::exists(os2::dos::SystemConfigPath(os2::dos::PrefixDirectory()), ec)) {
    std::fprintf(stderr, "os2ctl: OS2_PREFIX=%s holds no emulated system (make one with: os2ctl init)\n",
                 os2::dos::PrefixDirectory().c_str());
    return false;
  }
  return os2::dos::CurrentSystem() != nullptr;
}

static int Main(int argc, char** argv) {
  if (argc < 2) {
    PrintVerbs(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    PrintVerbs(stdout);
    return 0;
  }
  const Verb* verb = FindVerb(name);
  if (!verb) {
    std::fprintf(stderr, "os2ctl: unknown verb %s\n", name.c_str());
    PrintVerbs(stderr);
    return 2;
  }
  if (name != "init" && !SystemIsThere()) return 1;
  std::vector<std::string> args(argv + 2, argv + argc);
  return verb->run(args);
}

}  // namespace os2ctl

int main(int argc, char** argv) { return os2ctl::Main(argc, argv); }
