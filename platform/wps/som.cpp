/*
 * Keeps a process-wide registry of class objects and builds, finds and loads classes by name.
 * somEnvironmentNew makes the root class and the manager, then runs the startup function.
 * somFindClass tries published classes, then built-in constructors, then a module file named by
 * the locator; a constructor is expected to publish its class through somBuildClass. One recursive
 * mutex guards the registry through these nested calls, while the output and error handlers are
 * separate atomics. Failures go through SOMError and are answered with null or false.
 */
#include "som.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "dos/dos.h"

long SOM_TraceLevel = 0;
// Null until somEnvironmentNew has run, so code that may come earlier must test it.
SOMClassMgr* SOMClassMgrObject = nullptr;

namespace {

int WriteToStderr(char c) { return std::fputc(c, stderr); }

std::atomic<somTD_SOMOutChar> outChar{&WriteToStderr};
std::atomic<int> lastError{0};

// Only prints: SOMError itself keeps the code, so somLastError also works with a replaced handler.
void DefaultErrorHandler(int code, const char* fileName, int lineNum) {
  somPrintf("SOM error %d (%s line %d)\n", code, fileName ? fileName : "?", lineNum);
}
std::atomic<somTD_SOMError> errorHandler{&DefaultErrorHandler};

struct LoadedModule {
  std::string file;
  HMODULE module = 0;
};

// Everything the class manager holds. One recursive mutex: building a class
// asks for its parent and metaclass, which may build them in turn.
struct Registry {
  std::recursive_mutex mutex;
  // The transparent comparison lets a string_view be looked up without building a string first.
  std::map<std::string, SOMClass*, std::less<>> classes;
  std::map<std::string, SOMClassMgr::NewClassFunction, std::less<>> builtins;
  std::map<std::string, LoadedModule, std::less<>> modules;  // class name -> its module
  // Set nodes do not move when others are inserted, so the character pointers handed out by
  // somIdFromString stay valid.
  std::set<std::string, std::less<>> ids;
  somTD_ClassLocator locator = nullptr;
  void (*startup)(SOMClassMgr*) = nullptr;
  SOMClass* rootClass = nullptr;  // "SOMClass": the class of class objects
};

Registry& TheRegistry() {
  // Constructed on first use, so static initialisers in other source files can already register
  // classes.
  static Registry registry;
  return registry;
}

SOMClass* RootClass();

}  // namespace

// --- Output and errors --------------------------------------------------------------

int somVprintf(const char* format, va_list args) {
  char buffer[1024];
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) return 0;
  // vsnprintf answers the full length even when it cut the text: a 2000-character message gives
  // 1023 here, the buffer less its NUL.
  int shown = std::min<int>(length, sizeof buffer - 1);
  // Loaded once, so a message is not split between two outputs when another thread changes the
  // function midway.
  somTD_SOMOutChar out = outChar.load();
  for (int i = 0; i < shown; ++i) out(buffer[i]);
  return shown;
}

int somPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = somVprintf(format, args);
  va_end(args);
  return length;
}

void somSetOutChar(somTD_SOMOutChar out) { outChar = out ? out : &WriteToStderr; }

void SOMError(int code, const char* fileName, int lineNum) {
  // Stored before the handler runs, so a handler can already read it through somLastError.
  lastError = code;
  errorHandler.load()(code, fileName, lineNum);
}

somTD_SOMError somSetErrorHandler(somTD_SOMError handler) {
  // The previous handler is returned so that a caller can put it back; null selects the default
  // one.
  return errorHandler.exchange(handler ? handler : &DefaultErrorHandler);
}

int somLastError() { return lastError.load(); }

// --- Objects and classes ---------------------------------------------------------------

const char* SOMObject::somGetClassName() const { return class_ ? class_->somGetName() : "SOMObject"; }

bool SOMObject::somIsA(const SOMClass* aClass) const {
  // An object not made by somNew or somBuildClass has no class, so it is an instance of nothing
  // here.
  return class_ && aClass && class_->somDescendedFrom(aClass);
}

bool SOMObject::somRespondsTo(std::string_view methodName) const {
  return class_ && class_->somGetMethodToken(methodName) != nullptr;
}

void SOMClass::somGetVersionNumbers(long* major, long* minor) const {
  if (major) *major = major_;
  if (minor) *minor = minor_;
}

// SOM's rule: the same major version (0 asks for any) and at least the minor.
bool SOMClass::somCheckVersion(long major, long minor) const {
  // Only 0.0 skips the check. A class of version 2.3 satisfies a request for 2.1, but not for 2.4
  // or 1.0.
  if (major == 0 && minor == 0) return true;
  return major_ == major && minor_ >= minor;
}

bool SOMClass::somDescendedFrom(const SOMClass* aClass) const {
  for (const SOMClass* c = this; c; c = c->parent_)
    if (c == aClass) return true;
  return false;
}

SOMObject* SOMClass::somNew() {
  if (!factory_) return nullptr;
  SOMObject* object = factory_();
  // The class is set after the factory returns, so a constructor still sees a null somGetClass.
  // The caller owns the new object.
  if (object) object->class_ = this;
  return object;
}

somMToken SOMClass::somGetMethodToken(std::string_view methodName) const {
  // A linear search by name. Inherited entries are the parent's own pointers, so parent and child
  // answer the same token for a method.
  for (const somMethodEntry* entry : methods_)
    if (entry->name == methodName) return entry;
  return nullptr;
}

namespace {

SOMClass* RootClass() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (registry.rootClass) return registry.rootClass;
  SOMClassSpec spec;
  spec.name = "SOMClass";
  spec.factory = [] { return static_cast<SOMObject*>(new SOMClass); };
  // The root is its own class: made by hand, since no metaclass exists yet.
  auto* root = new SOMClass;
  // Must be set before somBuildClass, which takes the root object from the registry instead of
  // making one. The nested call locks the mutex again, which a recursive one allows.
  registry.rootClass = root;
  SOMClass* built = somBuildClass(spec);
  (void)built;
  return registry.rootClass;
}

}  // namespace

SOMClass* somBuildClass(const SOMClassSpec& spec) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (!spec.name) return nullptr;
  // The first class published under a name wins; the rest of the new spec, its version included,
  // is then ignored.
  if (auto it = registry.classes.find(spec.name); it != registry.classes.end()) return it->second;

  SOMClass* cls = nullptr;
  bool isRoot = std::string_view(spec.name) == "SOMClass";
  if (isRoot) {
    cls = registry.rootClass;
    // The root is its own metaclass, which ends the chain of classes of classes.
    static_cast<SOMObject*>(cls)->class_ = cls;
  } else {
    SOMClass* metaclass = spec.metaclass;
    // Without an explicit metaclass, the new class object gets the same type as its parent's, or a
    // plain SOMClass when there is no parent.
    if (!metaclass) metaclass = spec.parent ? spec.parent->somGetClass() : RootClass();
    SOMObject* made = metaclass ? metaclass->somNew() : nullptr;
    // A class whose factory makes ordinary objects cannot serve as a metaclass; what it made is
    // deleted and null is returned.
    cls = dynamic_cast<SOMClass*>(made);
    if (!cls) {
      delete made;
      SOMError(SOMERROR_NoMetaClass, __FILE__, __LINE__);
      return nullptr;
    }
  }
  cls->name_ = spec.name;
  cls->major_ = spec.major;
  cls->minor_ = spec.minor;
  cls->parent_ = spec.parent;
  // Sizes add up along the chain: 8 own bytes under a parent of 40 give 48.
  cls->instanceSize_ = spec.instanceSize + (spec.parent ? spec.parent->instanceSize_ : 0);
  cls->factory_ = spec.factory;
  if (spec.parent) cls->methods_ = spec.parent->methods_;
  // With three inherited methods, a spec naming one of them and one new name leaves four entries.
  // A name repeated within the spec is added once, with its first thunk.
  for (const SOMMethodSpec& method : spec.newMethods) {
    // An inherited name is an override: it keeps its token.
    if (cls->somGetMethodToken(method.name)) continue;
    // Descendants share these entries and callers hold them as tokens, so they are not deleted,
    // even when the class is unregistered.
    auto* entry = new somMethodEntry{method.name, method.thunk, cls};
    cls->methods_.push_back(entry);
  }
  // Published before somClassReady, so that code run from there can find the class by name.
  registry.classes.emplace(spec.name, cls);
  cls->somClassReady();
  return cls;
}

// --- The class manager ------------------------------------------------------------------

SOMClassMgr* somEnvironmentNew() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (SOMClassMgrObject) return SOMClassMgrObject;
  // The root comes first, since classes built by the startup function need it as their default
  // metaclass. The global is set before that function runs, so it can be used there.
  RootClass();
  SOMClassMgrObject = new SOMClassMgr;
  if (registry.startup) registry.startup(SOMClassMgrObject);
  return SOMClassMgrObject;
}

void somSetEnvironmentStartup(void (*startup)(SOMClassMgr*)) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.startup = startup;
  // When the manager already exists the function runs at once, so it may be installed before or
  // after somEnvironmentNew.
  if (SOMClassMgrObject && startup) startup(SOMClassMgrObject);
}

SOMClass* SOMClassMgr::somClassFromId(std::string_view className) const {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.classes.find(className);
  return it == registry.classes.end() ? nullptr : it->second;
}

static SOMClass* CheckedVersion(SOMClass* cls, long major, long minor) {
  if (!cls) return nullptr;
  if (cls->somCheckVersion(major, minor)) return cls;
  // The class stays published after a mismatch; a later request for a version it satisfies
  // succeeds.
  SOMError(SOMERROR_BadVersion, __FILE__, __LINE__);
  return nullptr;
}

SOMClass* SOMClassMgr::somFindClass(std::string_view className, long major, long minor) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (SOMClass* cls = somClassFromId(className)) return CheckedVersion(cls, major, minor);
  if (auto it = registry.builtins.find(className); it != registry.builtins.end()) {
    // Built-ins are called with 0.0, and the version asked for is checked on the published class.
    // If nothing was published, the search goes on to the locator.
    it->second(0, 0);
    if (SOMClass* cls = somClassFromId(className)) return CheckedVersion(cls, major, minor);
  }
  std::string file = registry.locator ? registry.locator(className) : std::string();
  if (!file.empty()) return somFindClsInFile(className, major, minor, file);
  SOMError(SOMERROR_ClassNotFound, __FILE__, __LINE__);
  return nullptr;
}

SOMClass* SOMClassMgr::somFindClsInFile(std::string_view className, long major, long minor,
                                         std::string_view file) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Repeated here because this method can be called directly. A class already published is
  // answered without loading the file, whatever file is named.
  if (SOMClass* cls = somClassFromId(className)) return CheckedVersion(cls, major, minor);
  char failure[CCHMAXPATH] = {};
  HMODULE module = 0;
  if (DosLoadModule(failure, sizeof failure, file, &module) != NO_ERROR) {
    SOMError(SOMERROR_ClassNotFound, __FILE__, __LINE__);
    return nullptr;
  }
  void* address = nullptr;
  // "WPFolder" looks for the entry point "WPFolderNewClass".
  std::string entryName = std::string(className) + "NewClass";
  if (DosQueryProcAddr(module, 0, entryName, &address) != NO_ERROR || !address) {
    // No constructor of this module has been called by this point, so its handle can be given
    // back.
    DosFreeModule(module);
    SOMError(SOMERROR_NoEntryPoint, __FILE__, __LINE__);
    return nullptr;
  }
  // Known before NewClass runs: a class asks for its own file while it is
  // being built (its metaclass's wpclsInitData).
  registry.modules[std::string(className)] = LoadedModule{std::string(file), module};
  auto newClass = reinterpret_cast<NewClassFunction>(address);
  newClass(major, minor);
  // The function's return value is not used: the class counts as built only if it was published
  // under the requested name. Otherwise its record is removed, but the module stays loaded.
  SOMClass* cls = somClassFromId(className);
  if (!cls) {
    registry.modules.erase(registry.modules.find(className));
    SOMError(SOMERROR_ClassNotFound, __FILE__, __LINE__);
    return nullptr;
  }
  return CheckedVersion(cls, major, minor);
}

std::string SOMClassMgr::somLocateClassFile(std::string_view className, long, long) const {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (auto it = registry.modules.find(className); it != registry.modules.end()) return it->second.file;
  // Built-ins, and published classes with no module record, answer an empty name, so the locator
  // is asked only about unknown classes.
  if (registry.builtins.count(className) || somClassFromId(className)) return {};
  return registry.locator ? registry.locator(className) : std::string();
}

bool SOMClassMgr::somUnregisterClass(SOMClass* aClass) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (!aClass) return false;
  auto it = registry.classes.find(aClass->somGetName());
  // The pointer is compared as well as the name, so an old class object cannot remove a newer
  // class published under the same name.
  if (it == registry.classes.end() || it->second != aClass) return false;
  // Only the registry entry goes; the class object is not deleted. A built-in keeps its
  // constructor, so somFindClass can build it again.
  registry.classes.erase(it);
  if (auto module = registry.modules.find(aClass->somGetName()); module != registry.modules.end())
    registry.modules.erase(module);
  return true;
}

std::vector<SOMClass*> SOMClassMgr::somListClasses() const {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<SOMClass*> out;
  // The map orders the copied list by class name, not by when the classes were built.
  for (auto& [name, cls] : registry.classes) out.push_back(cls);
  return out;
}

void SOMClassMgr::somSetClassLocator(somTD_ClassLocator locator) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.locator = locator;
}

void SOMClassMgr::somRegisterBuiltin(std::string_view className, NewClassFunction newClass) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.builtins[std::string(className)] = newClass;
}

// --- Ids and method lookup -------------------------------------------------------------

somId somIdFromString(std::string_view text) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // emplace answers the existing element for a known text, so equal texts give the same pointer
  // and ids can be compared by address.
  return registry.ids.emplace(text).first->c_str();
}

somMethodPtr somResolve(const SOMObject* object, somMToken token) {
  if (!object || !token) return nullptr;
  SOMClass* cls = object->somGetClass();
  if (!cls) return nullptr;
  // Only the token's name is used: the entry comes from the object's own class, so a token taken
  // from another class works if that name exists here. Unlike somResolveByName, a miss is not
  // reported.
  somMToken own = cls->somGetMethodToken(token->name);
  return own ? own->thunk : nullptr;
}

somMethodPtr somResolveByName(const SOMObject* object, std::string_view methodName) {
  SOMClass* cls = object ? object->somGetClass() : nullptr;
  somMToken token = cls ? cls->somGetMethodToken(methodName) : nullptr;
  if (!token) {
    SOMError(SOMERROR_MethodNotFound, __FILE__, __LINE__);
    return nullptr;
  }
  // An inherited thunk still reaches an override, because it calls the virtual method on the
  // object it is given.
  return token->thunk;
}
