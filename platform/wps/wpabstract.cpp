#include "dos/os2err.h"
#include "wpabstract.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dos/dos.h"
#include "object_table.h"
#include "program_start.h"
#include "setup_string.h"

namespace {

constexpr char kProgramKey[] = "WPProgram";
enum ProgramKey : ULONG {
  kSessionType = 1,
  kExecutable,
  kParameters,
  kStartupDir,
  kEnvironment,
  kAssociationFilter,
  kAssociationType,
};
constexpr char kShadowKey[] = "WPShadow";
constexpr ULONG kShadowOriginal = 1;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// --- WPAbstract ----------------------------------------------------------------------------

// A record is written once the object has its handle (object_table gives it
// one under the store lock, together with the first record).
APIRET WPAbstract::WriteRecord(const Bytes& record) {
  if (!wpQueryHandle()) return NO_ERROR;
  return os2::wps::WriteAbstractRecord(wpQueryHandle(), record);
}

APIRET WPAbstract::RemoveStorage() {
  if (ContainerHandle()) os2::wps::RemoveFromFolderContent(ContainerHandle(), wpQueryHandle());
  return os2::wps::DeleteAbstractRecord(wpQueryHandle());
}

// --- WPProgram ------------------------------------------------------------------------------

void WPProgram::wpInitData() {
  WPAbstract::wpInitData();
  sessionType_ = PROG_DEFAULT;
  executable_.clear();
  parameters_.clear();
  startupDir_.clear();
  environment_.clear();
  associationFilter_.clear();
  associationType_.clear();
}

BOOL WPProgram::wpSaveState() {
  wpSaveLong(kProgramKey, kSessionType, sessionType_);
  wpSaveString(kProgramKey, kExecutable, executable_.c_str());
  wpSaveString(kProgramKey, kParameters, parameters_.c_str());
  wpSaveString(kProgramKey, kStartupDir, startupDir_.c_str());
  std::string block;
  for (const std::string& line : environment_) block += line + '\0';
  wpSaveData(kProgramKey, kEnvironment, block.data(), static_cast<ULONG>(block.size()));
  wpSaveString(kProgramKey, kAssociationFilter, associationFilter_.c_str());
  wpSaveString(kProgramKey, kAssociationType, associationType_.c_str());
  return WPAbstract::wpSaveState();
}

BOOL WPProgram::wpRestoreState(ULONG reserved) {
  wpRestoreLong(kProgramKey, kSessionType, &sessionType_);
  executable_ = RestoredText(kProgramKey, kExecutable);
  parameters_ = RestoredText(kProgramKey, kParameters);
  startupDir_ = RestoredText(kProgramKey, kStartupDir);
  environment_.clear();
  ULONG length = 0;
  if (wpRestoreData(kProgramKey, kEnvironment, nullptr, &length) && length) {
    std::string block(length, '\0');
    wpRestoreData(kProgramKey, kEnvironment, block.data(), &length);
    for (std::size_t at = 0; at < block.size();) {
      std::size_t end = block.find('\0', at);
      if (end == std::string::npos) end = block.size();
      if (end > at) environment_.push_back(block.substr(at, end - at));
      at = end + 1;
    }
  }
  associationFilter_ = RestoredText(kProgramKey, kAssociationFilter);
  associationType_ = RestoredText(kProgramKey, kAssociationType);
  return WPAbstract::wpRestoreState(reserved);
}

static void SetVariable(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
  std::string prefix = Upper(name) + "=";
  auto same = [&prefix](const std::string& line) { return Upper(line.substr(0, prefix.size())) == prefix; };
  auto it = std::find_if(environment.begin(), environment.end(), same);
  if (value.empty()) {
    if (it != environment.end()) environment.erase(it);
    return;
  }
  std::string line = name + "=" + value;
  if (it != environment.end())
    *it = line;
  else
    environment.push_back(line);
}

BOOL WPProgram::wpSetup(PCSZ setupString) {
  if (!setupString) return WPAbstract::wpSetup(setupString);
  for (const os2::wps::SetupSetting& setting : os2::wps::ParseSetupString(setupString)) {
    const std::string& key = setting.key;
    if (key == "EXENAME") executable_ = setting.value;
    else if (key == "PARAMETERS") parameters_ = setting.value;
    else if (key == "STARTUPDIR") startupDir_ = setting.value;
    else if (key == "ASSOCFILTER") associationFilter_ = setting.value;
    else if (key == "ASSOCTYPE") associationType_ = setting.value;
    else if (key == "PROGTYPE") {
      // An unknown word leaves a type without a word (as the builder writes it: empty).
      std::optional<ULONG> type = os2::wps::ProgTypeFromWord(setting.value);
      if (type) sessionType_ = *type;
    } else if (key.rfind("SET ", 0) == 0) {
      std::string name = setting.key.substr(4);
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      if (!name.empty()) SetVariable(environment_, name, setting.value);
    }
  }
  return WPAbstract::wpSetup(setupString);
}

BOOL WPProgram::wpQueryProgDetails(PPROGDETAILS details, ULONG* size) {
  if (!size) return FALSE;
  std::string environment;
  for (const std::string& line : environment_) environment += line + '\0';
  environment += '\0';
  std::string title = wpQueryTitle();
  std::string icon = iconFileForDetails();
  const std::string* texts[] = {&title, &executable_, &parameters_, &startupDir_, &icon};
  ULONG needed = sizeof(PROGDETAILS) + static_cast<ULONG>(environment.size());
  for (const std::string* text : texts) needed += static_cast<ULONG>(text->size() + 1);
  if (!details) {
    *size = needed;
    return TRUE;
  }
  if (*size < needed) {
    *size = needed;
    return FALSE;
  }
  char* tail = reinterpret_cast<char*>(details) + sizeof(PROGDETAILS);
  auto place = [&tail](const std::string& text) {
    std::memcpy(tail, text.c_str(), text.size() + 1);
    char* at = tail;
    tail += text.size() + 1;
    return at;
  };
  *details = PROGDETAILS{};
  details->Length = sizeof(PROGDETAILS);
  details->progt.progc = sessionType_;
  details->pszTitle = place(title);
  details->pszExecutable = place(executable_);
  details->pszParameters = place(parameters_);
  details->pszStartupDir = place(startupDir_);
  details->pszIcon = place(icon);
  std::memcpy(tail, environment.data(), environment.size());
  details->pszEnvironment = tail;
  *size = needed;
  return TRUE;
}

BOOL WPProgram::wpSetProgDetails(const PROGDETAILS* details) {
  if (!details) return FALSE;
  sessionType_ = details->progt.progc;
  if (details->pszExecutable) executable_ = details->pszExecutable;
  if (details->pszParameters) parameters_ = details->pszParameters;
  if (details->pszStartupDir) startupDir_ = details->pszStartupDir;
  if (details->pszEnvironment) {
    environment_.clear();
    for (const char* line = details->pszEnvironment; *line; line += std::strlen(line) + 1)
      environment_.push_back(line);
  }
  if (details->pszIcon && *details->pszIcon) {
    ICONINFO icon;
    icon.fFormat = ICON_FILE;
    icon.pszFileName = details->pszIcon;
    wpSetIconData(&icon);
  }
  if (details->pszTitle && *details->pszTitle) title_ = details->pszTitle;
  return wpSaveImmediate();
}

PSZ WPProgram::wpQueryAssociationFilter() {
  if (associationFilter_.empty()) return nullptr;
  answer_ = associationFilter_;
  return answer_.data();
}

BOOL WPProgram::wpSetAssociationFilter(PCSZ filter) {
  associationFilter_ = filter ? filter : "";
  return wpSaveImmediate();
}

PSZ WPProgram::wpQueryAssociationType() {
  if (associationType_.empty()) return nullptr;
  answer_ = associationType_;
  return answer_.data();
}

BOOL WPProgram::wpSetAssociationType(PCSZ type) {
  associationType_ = type ? type : "";
  return wpSaveImmediate();
}

// The icon file beside a program file named by its full path, of the
// same name with the extension ICO; "" when there is none.
static std::string ProgramFileIcon(const std::string& executable) {
  const std::size_t name = executable.find_last_of("\\:");
  if (name == std::string::npos) return {};
  const std::size_t dot = executable.rfind('.');
  std::string icon = (dot != std::string::npos && dot > name ? executable.substr(0, dot) : executable) + ".ICO";
  FILESTATUS3 status{};
  if (DosQueryPathInfo(icon.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR) return {};
  return status.attrFile & FILE_DIRECTORY ? std::string() : icon;
}

ULONG WPProgram::wpQueryIconData(PICONINFO iconInfo) {
  if (HasOwnIcon()) return WPAbstract::wpQueryIconData(iconInfo);
  const std::string icon = ProgramFileIcon(executable_);
  return icon.empty() ? WPAbstract::wpQueryIconData(iconInfo) : IconFileAnswer(iconInfo, icon);
}

// The program's icon file is the object's own icon when that is a file
// (not the program file's, which goes with the program).
std::string WPProgram::iconFileForDetails() {
  ULONG size = WPAbstract::wpQueryIconData(nullptr);
  if (size < sizeof(ICONINFO)) return {};
  std::vector<std::byte> buffer(size);
  auto* info = reinterpret_cast<PICONINFO>(buffer.data());
  info->cb = size;
  WPAbstract::wpQueryIconData(info);
  return info->fFormat == ICON_FILE && info->pszFileName ? info->pszFileName : "";
}

// No file was dropped on the program: its "%*" stands for nothing.
static std::string ArgumentText(std::string parameters) {
  for (std::size_t at; (at = parameters.find("%*")) != std::string::npos;) parameters.erase(at, 2);
  return parameters;
}

HWND WPProgram::wpOpen(HWND container, ULONG view, ULONG param) {
  if (view != OPEN_RUNNING) return WPAbstract::wpOpen(container, view, param);
  startError_ = {};
  if (executable_.empty() || executable_ == "*") {  // "*": a command shell, which there is not
    startError_ = {ERROR_FILE_NOT_FOUND, executable_};
    return 0;
  }
  std::string block = executable_ + '\0' + ArgumentText(parameters_) + '\0' + '\0';
  std::string environment = os2::wps::ProgramEnvironment(environment_);
  os2::wps::StartupDirectory startup(startupDir_);
  if (startup.rc() != NO_ERROR) {
    startError_ = {startup.rc(), startupDir_};
    return 0;
  }
  char failure[CCHMAXPATH] = "";
  RESULTCODES result{};
  APIRET rc = DosExecPgm(failure, sizeof failure, EXEC_ASYNC, block.data(), environment.data(), &result, executable_);
  if (rc != NO_ERROR) {
    startError_ = {rc, *failure ? failure : executable_};
    return 0;
  }
  return result.codeTerminate ? static_cast<HWND>(result.codeTerminate) : 1;
}

// --- WPShadow ------------------------------------------------------------------------------

BOOL WPShadow::wpSaveState() {
  wpSaveLong(kShadowKey, kShadowOriginal, original_);
  return WPAbstract::wpSaveState();
}

BOOL WPShadow::wpRestoreState(ULONG reserved) {
  wpRestoreLong(kShadowKey, kShadowOriginal, &original_);
  return WPAbstract::wpRestoreState(reserved);
}

BOOL WPShadow::wpSetup(PCSZ setupString) {
  if (setupString) {
    if (std::optional<std::string> target = os2::wps::FindSetupValue(setupString, "SHADOWID")) {
      HOBJECT handle = os2::wps::ResolveLocation(*target);
      if (!handle && !target->empty() && std::isdigit(static_cast<unsigned char>(target->front())))
        handle = static_cast<HOBJECT>(std::strtoul(target->c_str(), nullptr, 0));
      if (handle) original_ = handle;
    }
  }
  return WPAbstract::wpSetup(setupString);
}

PSZ WPShadow::wpQueryTitle() {
  WPObject* original = original_ ? os2::wps::WakeObject(original_) : nullptr;
  return original ? original->wpQueryTitle() : WPAbstract::wpQueryTitle();
}

WPObject* WPShadow::wpQueryShadowedObject(BOOL lock) {
  WPObject* original = original_ ? os2::wps::WakeObject(original_) : nullptr;
  if (original && lock) original->wpLockObject();
  return original;
}

BOOL WPShadow::wpSetLinkToObject(WPObject* original) {
  if (!original) return FALSE;
  original_ = original->wpQueryHandle();
  return wpSaveImmediate();
}
