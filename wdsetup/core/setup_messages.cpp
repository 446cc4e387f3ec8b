#include "setup_messages.h"

#include <cstdio>

namespace wdsetup {
namespace {

struct Entry {
  ULONG id;
  const char* text;
};

constexpr Entry kStrings[] = {
    {kVersionWord, "Version"},
    {kCopying, "Copying %s to %s"},
    {kCopyFailed, "(RC:%lu) Failed to copy %s to %s"},
    {kModuleNotLoaded, "(RC:%lu) module %s could not be loaded. (DT:%s)"},
    {kRegisterFailed, "(EID:%lX) Failed to register class %s"},
    {kReplaceFailed, "(EID:%lX) Failed to replace class %s"},
    {kRegistered, "Successfully registered the %s class."},
    {kDeregistering, "Deregistering The %s class."},
    {kDeregisterFailed, "(EID:%lX) Failed to deregister The %s class"},
    {kShutdownThenRemove, "Please perform a shutdown then run the remove again"},
    {kShutdownRequired, "System Shutdown required to complete the installation!"},
    {kInstallCompleted, "Install completed."},
    {kNotInLibpath, "%s not in LIBPATH."},
    {kUpdatingConfigSys, "Updating CONFIG.SYS."},
    {kCreatingTargets, "Creating Target directories."},
    {kTargetsFailed, "Failed to create target directories."},
    {kInstallAborted, "Installation aborted."},
    {kObjectNotCreated, "Couldn't create (%s) %s"},
    {kObjectCreated, "Created (%s) %s"},
};

// Fields are filled by snprintf from the table's own texts only, never
// from a text that came from outside.
template <typename... Args>
std::string Filled(ULONG id, Args... args) {
  const char* format = MessageText(id);
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return format;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

const char* MessageText(ULONG id) {
  for (const Entry& entry : kStrings)
    if (entry.id == id) return entry.text;
  return "";
}

std::string Message(ULONG id) { return MessageText(id); }
std::string Message(ULONG id, const std::string& a) { return Filled(id, a.c_str()); }
std::string Message(ULONG id, const std::string& a, const std::string& b) {
  return Filled(id, a.c_str(), b.c_str());
}
std::string Message(ULONG id, ULONG number, const std::string& a) {
  return Filled(id, static_cast<unsigned long>(number), a.c_str());
}
std::string Message(ULONG id, ULONG number, const std::string& a, const std::string& b) {
  return Filled(id, static_cast<unsigned long>(number), a.c_str(), b.c_str());
}

std::string VersionNumberText() { return std::string(MessageText(kVersionWord)) + " " + kVersionNumber; }

std::string VersionText() { return VersionNumberText() + " " + kVersionDate; }

}  // namespace wdsetup
