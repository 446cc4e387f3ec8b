// The installer rewrites the user's CONFIG.SYS. Whatever it holds, the
// rewrite must not fail, and the text with DLLs waiting must be the text
// without them plus exactly the two restart lines at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config_sys_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const wdsetup::InstallPaths paths = wdsetup::DerivePaths("C:\\KSY");
  const wdsetup::RestartLines restart = wdsetup::ComposeRestartLines(paths);
  const std::string plain = wdsetup::RewriteConfigSys(text, paths, false);
  const std::string waiting = wdsetup::RewriteConfigSys(text, paths, true);
  if (waiting != plain + restart.copyDlls + "\r\n" + restart.restoreConfig + "\r\n") std::abort();
  if (wdsetup::WithoutRestartLines(waiting, restart) != plain) std::abort();
  wdsetup::LibpathHolds(text, paths.dll);
  return 0;
}
