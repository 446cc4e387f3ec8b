#include "profile_provision.h"

#include <string>

#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/state.h"
#include "makeini.h"

namespace os2::prf {

namespace {
dos::ProvisionHook previousHook = nullptr;

bool FileExists(const std::string& os2Path) {
  dos::ResolvedPath where;
  return dos::ResolvePath(os2Path, where) == NO_ERROR && where.exists;
}

void BuildWhenMissing(const std::string& profile, const std::string& script) {
  if (FileExists(profile) || !FileExists(script)) return;
  BuildProfileFromScript(profile, script);
}

APIRET ProvisionHook(const std::filesystem::path& prefix) {
  APIRET rc = ProvisionProfiles(prefix);
  if (previousHook) {
    APIRET next = previousHook(prefix);
    if (rc == NO_ERROR) rc = next;
  }
  return rc;
}

struct RegisterAtLoad {
  RegisterAtLoad() { RegisterProfileProvisioning(); }
} registerAtLoad;
}  // namespace

APIRET ProvisionProfiles(const std::filesystem::path& prefix) {
  dos::SystemConfig config;
  char boot = dos::LoadSystemConfig(prefix, config) == NO_ERROR ? config.bootDrive : 'C';
  std::string os2Dir = std::string(1, boot) + ":\\OS2\\";
  std::string user = os2Dir + "OS2.INI";
  std::string system = os2Dir + "OS2SYS.INI";
  BuildWhenMissing(user, os2Dir + "INI.RC");
  BuildWhenMissing(system, os2Dir + "INISYS.RC");
  dos::SystemState state;
  dos::LoadSystemState(prefix, state);
  if (!state.userProfile.empty() && !state.systemProfile.empty()) return NO_ERROR;
  state.userProfile = user;
  state.systemProfile = system;
  return dos::UpdateSystemState(state);
}

void RegisterProfileProvisioning() {
  dos::ProvisionHook current = dos::CurrentProvisionHook();
  if (current == &ProvisionHook) return;
  previousHook = current;
  dos::SetProvisionHook(&ProvisionHook);
}

}  // namespace os2::prf
