// A class module as a test installs it: "TestNote", a subclass of
// WPAbstract with its metaclass, built the way a class module builds its
// class (parent by NewClass, then the class manager), exporting the six
// names a class module exports. Setup keyword NOTE=text; saved under the
// class key "TestNote".
#include <cstring>
#include <string>

#include "wps/setup_string.h"
#include "wps/wpabstract.h"

class TestNote : public WPAbstract {
 public:
  ULONG QueryNote(ULONG size, PSZ buffer) {
    if (size && buffer) {
      std::strncpy(buffer, note_.c_str(), size - 1);
      buffer[size - 1] = '\0';
    }
    return static_cast<ULONG>(note_.size());
  }
  BOOL SetNote(PCSZ text) {
    note_ = text ? text : "";
    return wpSaveImmediate();
  }
  BOOL wpSetup(PCSZ setup) override {
    if (setup)
      if (auto note = os2::wps::FindSetupValue(setup, "NOTE")) note_ = *note;
    return WPAbstract::wpSetup(setup);
  }
  BOOL wpSaveState() override {
    wpSaveString("TestNote", 1, note_.c_str());
    return WPAbstract::wpSaveState();
  }
  BOOL wpRestoreState(ULONG reserved) override {
    char buffer[260] = {};
    ULONG length = sizeof buffer;
    if (wpRestoreString("TestNote", 1, buffer, &length)) note_ = buffer;
    return WPAbstract::wpRestoreState(reserved);
  }

 private:
  std::string note_;
};

class M_TestNote : public M_WPAbstract {
 public:
  void wpclsInitData() override { ++initCount; }
  PSZ wpclsQueryTitle() override { return const_cast<PSZ>("Test Note"); }
  int initCount = 0;
};

static ULONG Thunk_QueryNote(TestNote* self, ULONG size, PSZ buffer) { return self->QueryNote(size, buffer); }
static BOOL Thunk_SetNote(TestNote* self, PCSZ text) { return self->SetNote(text); }

struct TestNoteClassDataStructure {
  SOMClass* classObject;
  somMToken QueryNote;
  somMToken SetNote;
};
struct TestNoteCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
struct M_TestNoteClassDataStructure {
  SOMClass* classObject;
};

extern "C" {
TestNoteClassDataStructure TestNoteClassData;
TestNoteCClassDataStructure TestNoteCClassData;
M_TestNoteClassDataStructure M_TestNoteClassData;
TestNoteCClassDataStructure M_TestNoteCClassData;
}

extern "C" SOMClass* M_TestNoteNewClass(long major, long minor);
extern "C" SOMClass* TestNoteNewClass(long major, long minor);

extern "C" SOMClass* M_TestNoteNewClass(long, long) {
  if (M_TestNoteClassData.classObject) return M_TestNoteClassData.classObject;
  SOMClassMgr* manager = somEnvironmentNew();
  M_WPAbstractNewClass(1, 2);
  SOMClassSpec spec;
  spec.name = "M_TestNote";
  spec.major = 1;
  spec.minor = 2;
  spec.parent = manager->somFindClass("M_WPAbstract", 1, 2);
  spec.factory = [] { return static_cast<SOMObject*>(new M_TestNote); };
  M_TestNoteClassData.classObject = somBuildClass(spec);
  M_TestNoteCClassData.parentMtab.parent = spec.parent;
  return M_TestNoteClassData.classObject;
}

extern "C" SOMClass* TestNoteNewClass(long major, long minor) {
  if (major > 1 || minor > 2) {
    somPrintf("TestNoteNewClass: Error, bad version numbers.\n");
    SOMError(SOMERROR_BadVersion, __FILE__, __LINE__);
    return nullptr;
  }
  if (TestNoteClassData.classObject) return TestNoteClassData.classObject;
  SOMClassMgr* manager = somEnvironmentNew();
  WPAbstractNewClass(1, 2);
  SOMClass* parent = manager->somFindClass("WPAbstract", 1, 2);
  if (!parent) {
    SOMError(SOMERROR_NoParentClass, __FILE__, __LINE__);
    return nullptr;
  }
  M_TestNoteNewClass(0, 0);
  SOMClass* meta = manager->somFindClass("M_TestNote", 0, 0);
  if (!meta) {
    SOMError(SOMERROR_NoMetaClass, __FILE__, __LINE__);
    return nullptr;
  }
  SOMClassSpec spec;
  spec.name = "TestNote";
  spec.major = 1;
  spec.minor = 2;
  spec.parent = parent;
  spec.metaclass = meta;
  spec.factory = [] { return static_cast<SOMObject*>(new TestNote); };
  spec.newMethods = {{"QueryNote", reinterpret_cast<somMethodPtr>(&Thunk_QueryNote)},
                     {"SetNote", reinterpret_cast<somMethodPtr>(&Thunk_SetNote)}};
  SOMClass* cls = somBuildClass(spec);
  TestNoteClassData.classObject = cls;
  TestNoteClassData.QueryNote = cls->somGetMethodToken("QueryNote");
  TestNoteClassData.SetNote = cls->somGetMethodToken("SetNote");
  TestNoteCClassData.parentMtab.parent = parent;
  return cls;
}
