// The class objects of the shell's own classes: each NewClass builds its
// parent first, then its metaclass, then itself (version 1.2), and lists the
// methods that code looks up by name. The class manager learns of all of
// them when the SOM environment starts, with the locator that finds the
// module of a registered class in PM_Objects.
#include <vector>

#include "dos/os2err.h"
#include "object_store.h"
#include "wpabstract.h"
#include "wpfolder.h"

namespace {

constexpr long kMajor = 1;
constexpr long kMinor = 2;

#define WPS_METHOD(Class, name) SOM_METHOD(Class, name)

bool VersionOk(long major, long minor) {
  if ((major == 0 && minor == 0) || (major == kMajor && minor <= kMinor)) return true;
  SOMError(SOMERROR_BadVersion, __FILE__, __LINE__);
  return false;
}

SOMClass* Existing(const char* name) {
  return somEnvironmentNew()->somClassFromId(name);
}

SOMClass* BuildMeta(const char* name, SOMClass* parentMeta, SOMClass::Factory makeClassObject) {
  if (SOMClass* built = Existing(name)) return built;
  SOMClassSpec spec;
  spec.name = name;
  spec.major = kMajor;
  spec.minor = kMinor;
  spec.parent = parentMeta;
  spec.factory = std::move(makeClassObject);
  return somBuildClass(spec);
}

SOMClass* BuildClass(const char* name, SOMClass* parent, SOMClass* meta, SOMClass::Factory makeInstance,
                     std::vector<SOMMethodSpec> methods) {
  if (SOMClass* built = Existing(name)) return built;
  if (!meta) return nullptr;
  SOMClassSpec spec;
  spec.name = name;
  spec.major = kMajor;
  spec.minor = kMinor;
  spec.parent = parent;
  spec.metaclass = meta;
  spec.factory = std::move(makeInstance);
  spec.newMethods = std::move(methods);
  return somBuildClass(spec);
}

template <typename T>
SOMClass::Factory Make() {
  return [] { return static_cast<SOMObject*>(new T); };
}

std::string LocateRegisteredClass(std::string_view className) {
  for (const os2::wps::RegisteredClass& registered : os2::wps::ReadClassTable())
    if (registered.className == className) return registered.moduleName;
  return {};
}

}  // namespace

#define WPS_CLASS_PAIR(Class, Parent, methods)                                                          \
  SOMClass* M_##Class##NewClass(long major, long minor) {                                              \
    if (!VersionOk(major, minor)) return nullptr;                                                      \
    return BuildMeta("M_" #Class, M_##Parent##NewClass(kMajor, kMinor), Make<M_##Class>());            \
  }                                                                                                    \
  SOMClass* Class##NewClass(long major, long minor) {                                                  \
    if (!VersionOk(major, minor)) return nullptr;                                                      \
    SOMClass* parent = Parent##NewClass(kMajor, kMinor);                                               \
    return BuildClass(#Class, parent, M_##Class##NewClass(kMajor, kMinor), Make<Class>(), methods);    \
  }

// --- WPObject: the roots ------------------------------------------------------------------------

SOMClass* M_WPObjectNewClass(long major, long minor) {
  if (!VersionOk(major, minor)) return nullptr;
  return BuildMeta("M_WPObject", Existing("SOMClass"), Make<M_WPObject>());
}

SOMClass* WPObjectNewClass(long major, long minor) {
  if (!VersionOk(major, minor)) return nullptr;
  std::vector<SOMMethodSpec> methods = {
      WPS_METHOD(WPObject, wpSetup),          WPS_METHOD(WPObject, wpScanSetupString),
      WPS_METHOD(WPObject, wpSaveState),      WPS_METHOD(WPObject, wpRestoreState),
      WPS_METHOD(WPObject, wpSaveImmediate),  WPS_METHOD(WPObject, wpFree),
      WPS_METHOD(WPObject, wpSaveString),     WPS_METHOD(WPObject, wpSaveData),
      WPS_METHOD(WPObject, wpSaveLong),       WPS_METHOD(WPObject, wpRestoreString),
      WPS_METHOD(WPObject, wpRestoreData),    WPS_METHOD(WPObject, wpRestoreLong),
      WPS_METHOD(WPObject, wpAllocMem),       WPS_METHOD(WPObject, wpFreeMem),
      WPS_METHOD(WPObject, wpQueryTitle),     WPS_METHOD(WPObject, wpSetTitle),
      WPS_METHOD(WPObject, wpQueryStyle),     WPS_METHOD(WPObject, wpSetStyle),
      WPS_METHOD(WPObject, wpQueryObjectID),  WPS_METHOD(WPObject, wpSetObjectID),
      WPS_METHOD(WPObject, wpQueryHandle),    WPS_METHOD(WPObject, wpQueryContainer),
      WPS_METHOD(WPObject, wpLockObject),     WPS_METHOD(WPObject, wpUnlockObject),
      WPS_METHOD(WPObject, wpQueryDefaultView), WPS_METHOD(WPObject, wpQueryConcurrentView),
      WPS_METHOD(WPObject, wpQueryMinWindow), WPS_METHOD(WPObject, wpQueryButtonAppearance),
      WPS_METHOD(WPObject, wpQueryDefaultHelp), WPS_METHOD(WPObject, wpQueryIconData),
      WPS_METHOD(WPObject, wpSetIconData),    WPS_METHOD(WPObject, wpQueryIcon),
      WPS_METHOD(WPObject, wpOpen),           WPS_METHOD(WPObject, wpViewObject),
      WPS_METHOD(WPObject, wpSwitchTo),       WPS_METHOD(WPObject, wpAddToObjUseList),
      WPS_METHOD(WPObject, wpDeleteFromObjUseList), WPS_METHOD(WPObject, wpRegisterView),
      WPS_METHOD(WPObject, wpAddSettingsPages), WPS_METHOD(WPObject, wpInsertSettingsPage),
      WPS_METHOD(WPObject, wpModifyPopupMenu), WPS_METHOD(WPObject, wpInsertPopupMenuItems),
      WPS_METHOD(WPObject, wpMenuItemSelected), WPS_METHOD(WPObject, wpDisplayHelp),
      WPS_METHOD(WPObject, wpDragOver),       WPS_METHOD(WPObject, wpDrop),
      WPS_METHOD(WPObject, wpMoveObject),     WPS_METHOD(WPObject, wpCopyObject),
      WPS_METHOD(WPObject, wpCreateShadowObject),
  };
  // WPObject itself has no instances: every object is of a subclass.
  return BuildClass("WPObject", Existing("SOMObject"), M_WPObjectNewClass(kMajor, kMinor), nullptr, methods);
}

WPS_CLASS_PAIR(WPAbstract, WPObject, {})
WPS_CLASS_PAIR(WPProgram, WPAbstract,
               (std::vector<SOMMethodSpec>{
                   WPS_METHOD(WPProgram, wpQueryProgDetails), WPS_METHOD(WPProgram, wpSetProgDetails),
                   WPS_METHOD(WPProgram, wpQueryAssociationFilter), WPS_METHOD(WPProgram, wpSetAssociationFilter),
                   WPS_METHOD(WPProgram, wpQueryAssociationType), WPS_METHOD(WPProgram, wpSetAssociationType)}))
WPS_CLASS_PAIR(WPShadow, WPAbstract,
               (std::vector<SOMMethodSpec>{WPS_METHOD(WPShadow, wpQueryShadowedObject),
                                           WPS_METHOD(WPShadow, wpSetLinkToObject)}))
WPS_CLASS_PAIR(WPFileSystem, WPObject,
               (std::vector<SOMMethodSpec>{WPS_METHOD(WPFileSystem, wpQueryRealName),
                                           WPS_METHOD(WPFileSystem, wpQueryAttr),
                                           WPS_METHOD(WPFileSystem, wpSetAttr)}))
WPS_CLASS_PAIR(WPDataFile, WPFileSystem, {})
WPS_CLASS_PAIR(WPFolder, WPFileSystem,
               (std::vector<SOMMethodSpec>{
                   WPS_METHOD(WPFolder, wpPopulate), WPS_METHOD(WPFolder, wpQueryContent),
                   WPS_METHOD(WPFolder, wpAddToContent), WPS_METHOD(WPFolder, wpDeleteFromContent),
                   WPS_METHOD(WPFolder, wpQueryFldrFont), WPS_METHOD(WPFolder, wpSetFldrFont),
                   WPS_METHOD(WPFolder, wpQueryFldrAttr), WPS_METHOD(WPFolder, wpSetFldrAttr),
                   WPS_METHOD(WPFolder, wpQueryFldrFlags), WPS_METHOD(WPFolder, wpSetFldrFlags)}))
WPS_CLASS_PAIR(WPDesktop, WPFolder, (std::vector<SOMMethodSpec>{WPS_METHOD(WPDesktop, wpIsCurrentDesktop)}))
WPS_CLASS_PAIR(WPRootFolder, WPFolder, {})
WPS_CLASS_PAIR(WPDrives, WPFolder, {})
WPS_CLASS_PAIR(WPNetwork, WPFolder, {})

namespace {

struct Builtin {
  const char* name;
  SOMClassMgr::NewClassFunction newClass;
};

#define WPS_BUILTIN(Class) {#Class, &Class##NewClass}, {"M_" #Class, &M_##Class##NewClass}
constexpr Builtin kBuiltins[] = {
    WPS_BUILTIN(WPObject),     WPS_BUILTIN(WPAbstract), WPS_BUILTIN(WPProgram), WPS_BUILTIN(WPShadow),
    WPS_BUILTIN(WPFileSystem), WPS_BUILTIN(WPDataFile), WPS_BUILTIN(WPFolder),  WPS_BUILTIN(WPDesktop),
    WPS_BUILTIN(WPRootFolder), WPS_BUILTIN(WPDrives),   WPS_BUILTIN(WPNetwork),
};

void AnnounceShellClasses(SOMClassMgr* manager) {
  if (!manager->somClassFromId("SOMObject")) {
    SOMClassSpec root;
    root.name = "SOMObject";
    somBuildClass(root);
  }
  for (const Builtin& builtin : kBuiltins) manager->somRegisterBuiltin(builtin.name, builtin.newClass);
  manager->somSetClassLocator(&LocateRegisteredClass);
}

struct AnnounceAtLoad {
  AnnounceAtLoad() { somSetEnvironmentStartup(&AnnounceShellClasses); }
} announceAtLoad;

}  // namespace

namespace os2::wps {
// The shell's own classes, as WinEnumObjectClasses lists them.
std::vector<std::string> BuiltinClassNames() {
  std::vector<std::string> names;
  for (const Builtin& builtin : kBuiltins)
    if (builtin.name[0] != 'M') names.push_back(builtin.name);
  return names;
}
}  // namespace os2::wps
