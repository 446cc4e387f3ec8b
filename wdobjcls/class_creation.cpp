// The six exports of WDOBJCLS and the building of KSObjMan and M_KSObjMan
// with the SOM class building protocol: versions checked, the environment
// made, parents built and found by the class manager, then the class with
// its new methods in release order.
#include <cstddef>

#include "ksobjman.h"

#define OM_EXPORT extern "C" __attribute__((visibility("default")))

// Exported data that other modules read by offset: keep the field order and put new tokens at the
// end. The tokens stand in the same order as newMethods in KSObjManNewClass.
struct KSObjManClassDataStructure {
  SOMClass* classObject;
  somMToken QueryIconPath;
  somMToken QuerySavePath;
  somMToken QuerySelTreePos;
  somMToken SetIconPath;
  somMToken SetSavePath;
  somMToken SetSelTreePos;
  somMToken AddPathsPage;
};
// The parent class for parent calls, and the offset at which an object's own data starts.
struct KSObjManCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
struct M_KSObjManClassDataStructure {
  SOMClass* classObject;
  somMToken clsQueryModuleHandle;
};
struct M_KSObjManCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};

extern "C" {
// Zero at load time; a null classObject means the class has not been built yet.
__attribute__((visibility("default"))) KSObjManClassDataStructure KSObjManClassData;
__attribute__((visibility("default"))) KSObjManCClassDataStructure KSObjManCClassData;
__attribute__((visibility("default"))) M_KSObjManClassDataStructure M_KSObjManClassData;
__attribute__((visibility("default"))) M_KSObjManCClassDataStructure M_KSObjManCClassData;
}
OM_EXPORT SOMClass* KSObjManNewClass(long major, long minor);
OM_EXPORT SOMClass* M_KSObjManNewClass(long major, long minor);

using wdobjcls::KSObjMan;
using wdobjcls::M_KSObjMan;

namespace {

// Serves both as the highest version accepted from callers and as the version asked of the parent
// classes.
constexpr long kMajor = 1;
constexpr long kMinor = 2;


// Accepts major 0 or 1 with a minor up to 2: 0.0 and 1.2 pass, 1.3 and 2.0 fail. Major 0 has the
// same minor limit, so 0.3 fails too.
bool VersionsAccepted(long major, long minor, const char* message) {
  if ((major == 0 || major == 1) && minor <= kMinor) return true;
  somPrintf("%s", message);
  SOMError(SOMERROR_BadVersion, __FILE__, __LINE__);
  return false;
}

// Starts the SOM environment on first use; null when there is still no class manager afterwards.
SOMClassMgr* ClassManager() {
  if (!SOMClassMgrObject) somEnvironmentNew();
  if (!SOMClassMgrObject) SOMError(SOMERROR_CouldNotStartup, __FILE__, __LINE__);
  return SOMClassMgrObject;
}

// The caller passes the error code, so a missing parent and a missing metaclass are reported
// differently.
SOMClass* FoundOrError(SOMClassMgr* manager, const char* name, long major, long minor, int error) {
  SOMClass* found = manager->somFindClass(name, major, minor);
  if (!found) SOMError(error, __FILE__, __LINE__);
  return found;
}

// Measures the offset on a temporary object, as the distance in bytes from its SOMObject part to
// its data member. The static_cast matters: it moves the pointer to the SOMObject part, which need
// not lie at the start of the object.
somDToken InstanceDataToken() {
  KSObjMan probe;
  return reinterpret_cast<char*>(&probe.data) - reinterpret_cast<char*>(static_cast<SOMObject*>(&probe));
}

}  // namespace

// Builds the metaclass once and returns the same class on later calls. The version check comes
// first, so a bad version gets null even when the class exists.
SOMClass* M_KSObjManNewClass(long major, long minor) {
  if (!VersionsAccepted(major, minor, "M_KSObjManNewClass: Error, bad version numbers.\n")) return nullptr;
  if (M_KSObjManClassData.classObject) return M_KSObjManClassData.classObject;
  SOMClassMgr* manager = ClassManager();
  if (!manager) return nullptr;
  // The result is ignored: the parent is looked up by name next, and a failure here shows as a
  // class not found.
  M_WPAbstractNewClass(kMajor, kMinor);
  SOMClass* parent = FoundOrError(manager, "M_WPAbstract", kMajor, kMinor, SOMERROR_NoParentClass);
  if (!parent) return nullptr;
  SOMClassSpec spec;
  spec.name = wdobjcls::kMetaclassName;
  spec.major = kMajor;
  spec.minor = kMinor;
  spec.parent = parent;
  spec.factory = [] { return static_cast<SOMObject*>(new M_KSObjMan); };
  spec.newMethods = {SOM_METHOD(M_KSObjMan, clsQueryModuleHandle)};
  SOMClass* cls = somBuildClass(spec);
  if (!cls) return nullptr;
  M_KSObjManCClassData.parentMtab.parent = parent;
  // The metaclass adds no data of its own, so there is no offset to keep.
  M_KSObjManCClassData.instanceDataToken = 0;
  M_KSObjManClassData.clsQueryModuleHandle = cls->somGetMethodToken("clsQueryModuleHandle");
  // Set last, because it is the mark tested at the top: a build that fails before this leaves it
  // null, and the next call tries again.
  M_KSObjManClassData.classObject = cls;
  return cls;
}

// Same steps as M_KSObjManNewClass with one more: the metaclass must exist before the class, since
// the class specification points to it.
SOMClass* KSObjManNewClass(long major, long minor) {
  if (!VersionsAccepted(major, minor, "KSObjManNewClass: Error, bad version numbers.\n")) return nullptr;
  if (KSObjManClassData.classObject) return KSObjManClassData.classObject;
  SOMClassMgr* manager = ClassManager();
  if (!manager) return nullptr;
  WPAbstractNewClass(kMajor, kMinor);
  SOMClass* parent = FoundOrError(manager, "WPAbstract", kMajor, kMinor, SOMERROR_NoParentClass);
  if (!parent) return nullptr;
  // 0.0 passes VersionsAccepted. As with the parent, the lookup that follows decides whether this
  // worked.
  M_KSObjManNewClass(0, 0);
  SOMClass* meta = FoundOrError(manager, wdobjcls::kMetaclassName, 0, 0, SOMERROR_NoMetaClass);
  if (!meta) return nullptr;
  // The data token first: the class data is published complete.
  KSObjManCClassData.parentMtab.parent = parent;
  KSObjManCClassData.instanceDataToken = InstanceDataToken();
  SOMClassSpec spec;
  spec.name = wdobjcls::kClassName;
  spec.major = kMajor;
  spec.minor = kMinor;
  spec.parent = parent;
  spec.metaclass = meta;
  // Counts only the data this class adds, not the parent's part of the object.
  spec.instanceSize = sizeof(wdobjcls::ObjectManagerData);
  spec.factory = [] { return static_cast<SOMObject*>(new KSObjMan); };
  spec.newMethods = {
      SOM_METHOD(KSObjMan, QueryIconPath), SOM_METHOD(KSObjMan, QuerySavePath), SOM_METHOD(KSObjMan, QuerySelTreePos),
      SOM_METHOD(KSObjMan, SetIconPath),   SOM_METHOD(KSObjMan, SetSavePath),   SOM_METHOD(KSObjMan, SetSelTreePos),
      SOM_METHOD(KSObjMan, AddPathsPage),
  };
  SOMClass* cls = somBuildClass(spec);
  if (!cls) return nullptr;
  // Tokens can be asked for only once the class is built, and they are filled in before
  // classObject marks the class as ready.
  KSObjManClassData.QueryIconPath = cls->somGetMethodToken("QueryIconPath");
  KSObjManClassData.QuerySavePath = cls->somGetMethodToken("QuerySavePath");
  KSObjManClassData.QuerySelTreePos = cls->somGetMethodToken("QuerySelTreePos");
  KSObjManClassData.SetIconPath = cls->somGetMethodToken("SetIconPath");
  KSObjManClassData.SetSavePath = cls->somGetMethodToken("SetSavePath");
  KSObjManClassData.SetSelTreePos = cls->somGetMethodToken("SetSelTreePos");
  KSObjManClassData.AddPathsPage = cls->somGetMethodToken("AddPathsPage");
  KSObjManClassData.classObject = cls;
  return cls;
}
