/*
 * Carries out the installation from start to end and reports each step through the run's
 * ProgressReport. InstallSuite makes the directories, without which it stops, then sees to
 * CONFIG.SYS and the settings profile, and installs the chosen components. The steps share one
 * Installation, which holds the derived paths, the percentage and three flags. The flags are set
 * along the way and read at the end, where they decide on the restart lines and the shutdown
 * message. A failed file, class or object is reported and the next one is tried.
 */
#include "install_suite.h"

#include <algorithm>
#include <string>

#include "class_registry.h"
#include "common/suite_profile.h"
#include "config_sys_update.h"
#include "dos/dos.h"
#include "engine/config_sys.h"
#include "engine/path_names.h"
#include "engine/text_file.h"
#include "install_paths.h"
#include "pm/pmbase.h"
#include "response_file.h"
#include "settings/settings_profile.h"
#include "setup_messages.h"
#include "wps/winobject_api.h"

namespace wdsetup {
namespace {

// The anchor block of the procedure's own thread, so that it may call the
// shell; ended with the procedure.
class ThreadAnchor {
 public:
  ThreadAnchor() : hab_(WinInitialize(0)) {}
  ~ThreadAnchor() {
    if (hab_) WinTerminate(hab_);
  }
  // A copy would end the same anchor block a second time.
  ThreadAnchor(const ThreadAnchor&) = delete;
  ThreadAnchor& operator=(const ThreadAnchor&) = delete;
  HAB hab() const { return hab_; }

 private:
  HAB hab_;
};

// State of one installation. The run is held by reference, so options changed by the response file
// are seen by the later steps.
struct Installation {
  SetupRun& run;
  InstallPaths paths;
  HAB hab = 0;
  ULONG percent = 0;
  bool filesWaiting = false;
  bool classReplaced = false;
  bool configUpdated = false;

  void Report(const std::string& text) const { ReportProgress(run.report, text, percent); }
  // With files copied and the default tables, a full installation adds 16 files * 4 and one newly
  // registered class * 2 to the 10 set by CheckConfigSys, which makes 76; InstallSuite sets 100
  // itself. The cap matters for longer tables.
  void AddPercent(ULONG step) { percent = std::min<ULONG>(percent + step, 100); }
};

// A directory is made when the path query says it is not there; a query
// that fails otherwise (a drive that is missing or not ready) is a failure
// too, not a directory that exists.
APIRET EnsureDirectory(const std::string& path) {
  FILESTATUS3 status{};
  const APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return DosCreateDir(path);
  return rc;
}

// Step 1.
bool CreateTargetDirectories(Installation& install) {
  install.Report(Message(kCreatingTargets));
  const InstallPaths& p = install.paths;
  // The target comes first because the other directories lie beneath it. The first failure ends
  // the loop.
  for (const std::string* dir : {&p.target, &p.bin, &p.dll, &p.data, &p.help, &p.temp, &p.archive})
    if (EnsureDirectory(*dir) != NO_ERROR) return false;
  return true;
}

void AbortInstallation(Installation& install) {
  install.Report(Message(kTargetsFailed));
  install.Report(Message(kInstallAborted));
  ReportStopped(install.run.report);
}

// Step 2.
void CheckConfigSys(Installation& install) {
  std::string text;
  const bool readable = wddesk::ReadTextFile(wddesk::OnBootDrive(wddesk::kConfigSysName), text) == NO_ERROR;
  // A CONFIG.SYS whose LIBPATH already has the DLL directory is left alone here. An unreadable one
  // takes the same way as one without the directory.
  if (readable && LibpathHolds(text, install.paths.dll)) return;
  install.Report(Message(kNotInLibpath, install.paths.dll));
  install.Report(Message(kUpdatingConfigSys));
  // No file has been copied yet, so none can be waiting and no restart lines are asked for.
  UpdateConfigSys(install.paths, false);
  install.percent = 10;
  install.configUpdated = true;
}

// Step 3: a settings profile that cannot be opened is passed over.
void RecordSettingsLocation(Installation& install) {
  // The directory is set before the profile is opened, so that the open looks in the new target.
  wddesk::SetSettingsDirectory(install.paths.target);
  wddesk::OpenSettingsProfile(install.hab);
  if (wddesk::SettingsProfileIsOpen()) wddesk::WriteArchiveLocation(install.paths.archive);
  wddesk::CloseSettingsProfile();
}

// The two codes that send a file to TEMP. After any other error, such as a missing source file, a
// second copy would not help.
bool IsInUse(APIRET rc) { return rc == ERROR_ACCESS_DENIED || rc == ERROR_SHARING_VIOLATION; }

void CopyFileEntry(Installation& install, const FileEntry& entry) {
  const std::string source = InstallDirectory(InDirectory(install.run.sourceDirectory, entry.name));
  const std::string directory = InstallDirectory(InDirectory(install.paths.target, entry.subdirectory));
  // Counted before the copy, so the message already shows the new percentage and a failed file
  // advances the display too.
  install.AddPercent(4);
  install.Report(Message(kCopying, source, directory));
  // DCPY_EXISTING lets the copy overwrite a file from an earlier installation.
  const APIRET rc = DosCopy(source, InDirectory(directory, entry.name), DCPY_EXISTING);
  if (rc == NO_ERROR) return;
  install.Report(Message(kCopyFailed, rc, source, directory));
  if (!IsInUse(rc)) return;
  // The file in use is put beside it, in TEMP; a restart line moves it.
  install.Report(Message(kCopying, source, install.paths.temp));
  // The flag is set only when the copy in TEMP succeeded, so restart lines are not written for a
  // file that is not there.
  if (DosCopy(source, InDirectory(install.paths.temp, entry.name), DCPY_EXISTING) == NO_ERROR)
    install.filesWaiting = true;
}

void CopyComponentFiles(Installation& install, const Component& component) {
  if (!install.run.options.copyFiles) return;
  for (const FileEntry& entry : component.files) CopyFileEntry(install, entry);
}

void CreateObjectGroup(Installation& install, std::span<const ObjectEntry> group) {
  if (!install.run.options.buildObjects) return;
  for (const ObjectEntry& entry : group) {
    // The tokens become real directories before the shell sees the string. The local string must
    // live until WinCreateObject returns, as the call gets a pointer into it.
    const std::string setup = SubstituteTokens(entry.setup, install.paths);
    HOBJECT object = 0;
    // An unregistered class skips the call; the object stays 0 and is reported as not created.
    if (ClassIsRegistered(entry.className))
      object = WinCreateObject(entry.className, entry.title, setup.c_str(), entry.location, entry.flag);
    install.Report(Message(object ? kObjectCreated : kObjectNotCreated, entry.className, entry.title));
  }
}

// Files go first, so that the programs and documents the objects name are in place when the
// objects are made.
void InstallComponent(Installation& install, const Component& component) {
  CopyComponentFiles(install, component);
  CreateObjectGroup(install, component.objects);
}

// Loading proves that the module and its imports load; the class is
// registered whatever the answer.
void ProveModuleLoads(Installation& install, const std::string& modulePath) {
  // On failure DosLoadModule puts the name of the module that could not be loaded here, which may
  // be an import and not the DLL itself; the message shows it.
  char failure[260] = {};
  HMODULE module = 0;
  const APIRET rc = DosLoadModule(failure, sizeof failure, modulePath, &module);
  if (rc != NO_ERROR) {
    install.Report(Message(kModuleNotLoaded, rc, failure, install.paths.dll));
    return;
  }
  // The load was just a test, so the reference is given back at once.
  DosFreeModule(module);
}

void RegisterClassEntry(Installation& install, const ClassEntry& entry) {
  // A class that is registered already is neither loaded nor registered again, but its replacement
  // below is still carried out.
  if (!ClassIsRegistered(entry.className)) {
    const std::string modulePath = InDirectory(install.paths.dll, std::string(entry.module) + ".DLL");
    ProveModuleLoads(install, modulePath);
    const BOOL registered = WinRegisterObjectClass(entry.className, modulePath.c_str());
    install.AddPercent(2);
    if (!registered) {
      install.Report(Message(kRegisterFailed, WinGetLastError(install.hab), entry.className));
      // Leaves before the replacement, which needs a registered class.
      return;
    }
    install.Report(Message(kRegistered, entry.className));
  }
  if (!entry.replace) return;
  if (WinReplaceObjectClass(entry.replacedClass, entry.className, TRUE))
    install.classReplaced = true;
  else
    install.Report(Message(kReplaceFailed, WinGetLastError(install.hab), entry.className));
}

// The classes come from the run and not from the table directly, so a caller can pass a list of
// its own.
void RegisterClasses(Installation& install) {
  for (const ClassEntry& entry : install.run.classes)
    if (ClassEntryApplies(entry, install.run.versionMajor, install.run.versionMinor))
      RegisterClassEntry(install, entry);
}

// Step 7.
void InstallObjectManager(Installation& install) {
  CopyComponentFiles(install, kObjectManager);
  // Stands between files and objects, which is why InstallComponent is not used: the DLL must be
  // copied before its class is registered, and the class must be registered before
  // CreateObjectGroup asks for it.
  RegisterClasses(install);
  common::WriteSavePath(install.paths.data.c_str());
  common::WriteIconPath(install.paths.data.c_str());
  CreateObjectGroup(install, kObjectManager.objects);
}

}  // namespace

SetupOutcome InstallSuite(SetupRun& run) {
  // Declared before the Installation and kept to the end, since the shell calls and
  // WinGetLastError need the thread's anchor block.
  ThreadAnchor anchor;
  Installation install{run, DerivePaths(run.targetDirectory)};
  install.hab = anchor.hab();
  if (!CreateTargetDirectories(install)) {
    AbortInstallation(install);
    return SetupOutcome::Aborted;
  }
  CheckConfigSys(install);
  RecordSettingsLocation(install);
  // Must come before the first use of the options below. In an attended run the options stay as
  // the caller set them.
  if (run.unattended && !run.responseFile.empty()) ReadResponseFile(run.responseFile, run.options);
  // The folder comes before the components because their objects are placed in it by its id,
  // <WDU_MAIN>.
  CreateObjectGroup(install, kFolderObjects);
  if (run.options.workplaceManager) InstallComponent(install, kWorkplaceManager);
  if (run.options.objectManager) InstallObjectManager(install);
  if (run.options.objectEditor) InstallComponent(install, kObjectEditor);
  if (run.options.onlineReference) InstallComponent(install, kOnlineReference);
  // Known only after the last component. This second rewrite adds the restart lines to a
  // CONFIG.SYS that CheckConfigSys may already have changed.
  if (install.filesWaiting) {
    install.Report(Message(kUpdatingConfigSys));
    UpdateConfigSys(install.paths, true);
  }
  if (install.filesWaiting || install.classReplaced || install.configUpdated)
    install.Report(Message(kShutdownRequired));
  install.percent = 100;
  install.Report(Message(kInstallCompleted));
  ReportFinished(run.report);
  return SetupOutcome::Completed;
}

}  // namespace wdsetup
