// Classes and objects through the shell's object calls, as an installer or
// a user's script makes them: class register/deregister/list, create,
// setup, destroy. OBJECT is an object ID, a path or a handle as objects
// prints it (0x20001).
#include <cstdio>
#include <string>
#include <vector>

#include "pm/pmbase.h"
#include "verbs.h"
#include "wps/object_names.h"
#include "wps/object_table.h"
#include "wps/winobject_api.h"

namespace os2ctl {
namespace {

struct ObjectWords {
  std::string className, module, title, location, setup, flag, object;
} words;

// The shell's reason for a failed call, in words.
std::string ShellReason() {
  switch (WinGetLastError(0) & 0xFFFF) {
    case PMERR_WPDSERVER_NOT_STARTED: return "the shell is not running";
    case PMERR_INVALID_CLASS: return "no such class, or its module cannot be loaded";
    case PMERR_OBJECT_NOT_FOUND: return "no such object or location";
    case PMERR_INVALID_OBJECT: return "the object refuses";
    case PMERR_INVALID_PARAMETER: return "a title no name can be made of";
    default: return "the shell refused";
  }
}

int NeedShell(const std::string& what) {
  return os2::wps::ShellAvailable() ? 0 : Missing(what, "the shell is not running");
}

HOBJECT FindObject(const std::string& name) { return os2::wps::ResolveObjectName(name); }

int ClassRegister() {
  if (int rc = NeedShell(words.className)) return rc;
  if (!WinRegisterObjectClass(words.className.c_str(), words.module.c_str()))
    return Missing(words.className, ShellReason());
  return 0;
}

int ClassDeregister() {
  if (int rc = NeedShell(words.className)) return rc;
  if (!WinDeregisterObjectClass(words.className.c_str())) return Missing(words.className, ShellReason());
  return 0;
}

int ClassList() {
  if (int rc = NeedShell("classes")) return rc;
  ULONG size = 0;
  WinEnumObjectClasses(nullptr, &size);
  std::vector<std::byte> buffer(size);
  auto* list = reinterpret_cast<POBJCLASS>(buffer.data());
  if (size == 0 || !WinEnumObjectClasses(list, &size)) return Missing("classes", ShellReason());
  for (POBJCLASS cls = list; cls; cls = cls->pNext)
    std::printf("%s %s\n", cls->pszClassName, ForTerminal(cls->pszModName).c_str());
  return 0;
}

int Create(const CLI::App* verb) {
  if (int rc = NeedShell(words.title)) return rc;
  ULONG flag = CO_FAILIFEXISTS;
  if (words.flag == "1" || words.flag == "replace") flag = CO_REPLACEIFEXISTS;
  else if (words.flag == "2" || words.flag == "update") flag = CO_UPDATEIFEXISTS;
  else if (!words.flag.empty() && words.flag != "0" && words.flag != "fail")
    return BadWord(verb, words.flag, "not a creation flag (0 fail, 1 replace, 2 update)");
  HOBJECT object = WinCreateObject(words.className.c_str(), words.title.c_str(), words.setup.c_str(),
                                   words.location.c_str(), flag);
  if (!object) return Missing(words.title, ShellReason());
  std::printf("0x%05lX\n", static_cast<unsigned long>(object));
  return 0;
}

int Setup() {
  if (int rc = NeedShell(words.object)) return rc;
  HOBJECT object = FindObject(words.object);
  if (!object) return Missing(words.object, "no such object");
  if (!WinSetObjectData(object, words.setup.c_str())) return Missing(words.object, ShellReason());
  return 0;
}

int Destroy() {
  if (int rc = NeedShell(words.object)) return rc;
  HOBJECT object = FindObject(words.object);
  if (!object) return Missing(words.object, "no such object");
  if (!WinDestroyObject(object)) return Missing(words.object, ShellReason());
  return 0;
}

CLI::Option* Object(CLI::App* verb) {
  return InCodePage(verb->add_option("OBJECT", words.object, "an object ID, a path or a handle (0x20001)")
                        ->required());
}

}  // namespace

void AddObjectVerbs(CLI::App& app) {
  CLI::App* classes = AddVerb(app, "class", "register|deregister|list ...", "the shell's registered classes");
  classes->require_subcommand(1);
  CLI::App* reg = AddVerb(*classes, "register", "CLASS MODULE", "register a class held by a module (OS/2 path)");
  reg->add_option("CLASS", words.className, "the class name, such as KSObjMan")->required();
  InCodePage(reg->add_option("MODULE", words.module, "the module, such as C:\\KSY\\DLL\\WDOBJCLS.DLL")->required());
  OnRun(reg, ClassRegister);
  CLI::App* dereg = AddVerb(*classes, "deregister", "CLASS", "forget a registered class");
  dereg->add_option("CLASS", words.className, "the class name")->required();
  OnRun(dereg, ClassDeregister);
  CLI::App* list = AddVerb(*classes, "list", "", "every class and its module, one a line");
  OnRun(list, ClassList);

  CLI::App* create = AddVerb(app, "create", "CLASS TITLE LOCATION [SETUP [FLAG]]",
                             "make an object and print its handle");
  create->add_option("CLASS", words.className, "the class, such as WPProgram")->required();
  InCodePage(create->add_option("TITLE", words.title, "the title")->required());
  InCodePage(create->add_option("LOCATION", words.location, "the folder: an object ID or a path")->required());
  InCodePage(create->add_option("SETUP", words.setup, "the setup string, such as EXENAME=E.EXE;"));
  create->add_option("FLAG", words.flag, "0 fail if it exists (default), 1 replace, 2 update");
  OnRun(create, [create] { return Create(create); });

  CLI::App* setup = AddVerb(app, "setup", "OBJECT SETUP", "apply a setup string to an object");
  Object(setup);
  InCodePage(setup->add_option("SETUP", words.setup, "the setup string")->required());
  OnRun(setup, Setup);

  CLI::App* destroy = AddVerb(app, "destroy", "OBJECT", "destroy an object (a folder with its content)");
  Object(destroy);
  OnRun(destroy, Destroy);
}

}  // namespace os2ctl
