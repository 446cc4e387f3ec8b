// A small SOM-style class runtime: the part of SOM the Workplace Shell and
// its class modules stand on.
//
//  - Every class is a class object (SOMClass or a subclass of it: its
//    metaclass's C++ type) with a name, a version, a parent, a metaclass and
//    a factory that makes one instance. A class object is itself an instance
//    of its metaclass: `M_WPObject`'s factory makes the class object of
//    `WPObject`, whose factory makes `WPObject` instances.
//  - Methods are C++ virtual functions; that is what dispatch and overrides
//    run on. Besides, each class lists its methods by name as tokens
//    (release order: inherited ones first, then its own), each with a thunk:
//    a plain function taking the object first. Code that looks a method up
//    at run time (somResolveByName) casts the thunk to the method's type,
//    as SOM's C bindings cast a somMethodPtr. A parent method is called
//    through the parent's C++ class, or through a parent method table
//    (somParentResolve) for code that keeps one.
//  - The class manager (SOMClassMgrObject, made by somEnvironmentNew) finds
//    a class by name and version. A class it does not hold yet is looked
//    up through the class locator the shell installs (registered classes:
//    the module file), the module is loaded with DosLoadModule and its
//    "<name>NewClass"(major, minor) builds and publishes the class.
//  - Failures are reported as SOM does: SOMError(code, file, line), a
//    replaceable handler (somSetErrorHandler); the default prints through
//    somPrintf and keeps the code for somLastError. Nothing throws.
//
// A class module (a shared object on an emulated drive) links the platform
// library, derives its C++ classes from the shell's, and exports
// "<Class>NewClass", "<Class>ClassData", "<Class>CClassData" and the same
// three for its metaclass; its NewClass builds the class with somBuildClass.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

class SOMClass;
struct SOMClassSpec;
SOMClass* somBuildClass(const SOMClassSpec& spec);

// Method tokens and data tokens: what ClassData/CClassData structures hold.
struct somMethodEntry;
using somMToken = const somMethodEntry*;
using somMethodPtr = void*;  // a thunk: cast it to the method's function type
using somDToken = long;      // byte offset of a class's instance data in its object
using somId = const char*;   // interned by somIdFromString
// The parent method table a class keeps in its CClassData: its parent
// class. Parent methods are called through the parent's C++ class
// (WPAbstract::wpSetup): a thunk dispatches virtually, so it cannot stand
// for the parent's implementation.
struct somMethodTabs {
  SOMClass* parent = nullptr;
};

struct somMethodEntry {
  std::string name;
  somMethodPtr thunk = nullptr;
  const SOMClass* introducedBy = nullptr;
};

// Trace level: methods print a line through somPrintf when it is above 0.
extern long SOM_TraceLevel;
int somPrintf(const char* format, ...);
int somVprintf(const char* format, va_list args);
// Where somPrintf writes (stderr by default); tests capture it.
using somTD_SOMOutChar = int (*)(char c);
void somSetOutChar(somTD_SOMOutChar outChar);

// SOM error codes this runtime and class modules raise. A code whose last
// digit is 9 is fatal in SOM; here it is only reported (the caller then
// answers null), so a bad module cannot end the process that loaded it.
inline constexpr int SOMERROR_BadVersion = 20079;
inline constexpr int SOMERROR_ClassNotFound = 20109;
inline constexpr int SOMERROR_NoEntryPoint = 20119;
inline constexpr int SOMERROR_CouldNotStartup = 20149;
inline constexpr int SOMERROR_MethodNotFound = 20159;
inline constexpr int SOMERROR_NoParentClass = 20219;
inline constexpr int SOMERROR_NoMetaClass = 20229;

using somTD_SOMError = void (*)(int code, const char* fileName, int lineNum);
void SOMError(int code, const char* fileName, int lineNum);
somTD_SOMError somSetErrorHandler(somTD_SOMError handler);  // answers the previous one
int somLastError();  // last code reported in this process, 0 when none

class SOMObject {
 public:
  SOMObject() = default;
  virtual ~SOMObject() = default;
  SOMObject(const SOMObject&) = delete;
  SOMObject& operator=(const SOMObject&) = delete;

  SOMClass* somGetClass() const { return class_; }
  const char* somGetClassName() const;
  bool somIsA(const SOMClass* aClass) const;  // an instance of it or of a descendant
  bool somRespondsTo(std::string_view methodName) const;

 private:
  friend class SOMClass;
  friend SOMClass* somBuildClass(const SOMClassSpec& spec);
  SOMClass* class_ = nullptr;
};

class SOMClass : public SOMObject {
 public:
  using Factory = std::function<SOMObject*()>;

  const char* somGetName() const { return name_.c_str(); }
  void somGetVersionNumbers(long* major, long* minor) const;
  bool somCheckVersion(long major, long minor) const;  // 0.0 asks for any
  SOMClass* somGetParent() const { return parent_; }
  SOMClass* somGetMetaClass() const { return somGetClass(); }
  bool somDescendedFrom(const SOMClass* aClass) const;  // itself included
  ULONG somGetInstanceSize() const { return instanceSize_; }

  // A new instance (for a metaclass: a new class object). Null on failure.
  SOMObject* somNew();

  // Methods by name, in release order.
  somMToken somGetMethodToken(std::string_view methodName) const;
  const std::vector<somMethodEntry*>& somGetMethods() const { return methods_; }
  ULONG somGetNumMethods() const { return static_cast<ULONG>(methods_.size()); }

  // Called once the class is built and published; the shell's metaclasses
  // run wpclsInitData here.
  virtual void somClassReady() {}

 private:
  friend SOMClass* somBuildClass(const SOMClassSpec& spec);
  std::string name_;
  long major_ = 0;
  long minor_ = 0;
  SOMClass* parent_ = nullptr;
  ULONG instanceSize_ = 0;
  Factory factory_;
  std::vector<somMethodEntry*> methods_;
};

struct SOMMethodSpec {
  const char* name;
  somMethodPtr thunk;
};

struct SOMClassSpec {
  const char* name = nullptr;
  long major = 1;
  long minor = 1;
  SOMClass* parent = nullptr;     // null only for the root classes
  SOMClass* metaclass = nullptr;  // the class of the new class object; null: the parent's
  ULONG instanceSize = 0;         // bytes of this class's own instance data
  SOMClass::Factory factory;      // makes one instance (a C++ object of this class)
  std::vector<SOMMethodSpec> newMethods;
};

// Builds a class object (an instance of the metaclass), inherits the
// parent's methods, adds the new ones, publishes it with the class manager
// and runs somClassReady. A class of that name already published is
// answered instead. Null (with SOMERROR_NoMetaClass) when the metaclass
// cannot make a class object.
SOMClass* somBuildClass(const SOMClassSpec& spec);

// The class that answers the module files of classes it does not hold: the
// shell installs one that reads the registered classes (PM_Objects).
using somTD_ClassLocator = std::string (*)(std::string_view className);

class SOMClassMgr : public SOMObject {
 public:
  // The class of that name and version, building it when needed: a class
  // known by name (the shell's own, or one registered with a module file)
  // is built on first request. Null, with the reason through SOMError,
  // when there is none (SOMERROR_ClassNotFound) or its version is older
  // than asked (SOMERROR_BadVersion).
  SOMClass* somFindClass(std::string_view className, long major, long minor);
  // Only what is built already; nothing is loaded.
  SOMClass* somClassFromId(std::string_view className) const;
  // Loads `file` (an OS/2 module path) and calls "<name>NewClass".
  SOMClass* somFindClsInFile(std::string_view className, long major, long minor, std::string_view file);
  // The file that holds a class: the module it was loaded from, else the
  // locator's answer; "" for classes built into the shell.
  std::string somLocateClassFile(std::string_view className, long major, long minor) const;
  // Forgets the class (not its objects). Modules stay loaded for the life
  // of the process: objects and class objects of theirs may still be about.
  bool somUnregisterClass(SOMClass* aClass);
  std::vector<SOMClass*> somListClasses() const;

  void somSetClassLocator(somTD_ClassLocator locator);
  // Built-in classes announce their NewClass here, so a class is built the
  // first time somebody asks for it.
  using NewClassFunction = SOMClass* (*)(long major, long minor);
  void somRegisterBuiltin(std::string_view className, NewClassFunction newClass);

};

extern SOMClassMgr* SOMClassMgrObject;
// Makes the class manager (once) and answers it; the startup function
// (the shell's: it announces its classes) runs once it exists.
SOMClassMgr* somEnvironmentNew();
void somSetEnvironmentStartup(void (*startup)(SOMClassMgr* manager));

somId somIdFromString(std::string_view text);
// The thunk of a method of the object's own class; null (SOMERROR_MethodNotFound
// reported) when the class has no method of that name.
somMethodPtr somResolveByName(const SOMObject* object, std::string_view methodName);
somMethodPtr somResolve(const SOMObject* object, somMToken token);
// The instance data of a class inside an object (CClassData's data token).
inline void* somDataResolve(SOMObject* object, somDToken token) {
  return reinterpret_cast<char*>(object) + token;
}

// A plain function calling a (virtual) method: what a method token holds.
// SOM_METHOD(Class, name) makes the SOMMethodSpec of a class's method.
template <auto Method>
struct somThunk;
template <typename C, typename R, typename... A, R (C::*Method)(A...)>
struct somThunk<Method> {
  static R Call(C* self, A... args) { return (self->*Method)(args...); }
};
#define SOM_METHOD(Class, name) \
  SOMMethodSpec { #name, reinterpret_cast<somMethodPtr>(&somThunk<&Class::name>::Call) }

// The typed form: somResolveTyped<PSZ (*)(WPObject*)>(object, "wpQueryObjectID").
template <typename Fn>
Fn somResolveTyped(const SOMObject* object, std::string_view methodName) {
  return reinterpret_cast<Fn>(somResolveByName(object, methodName));
}
