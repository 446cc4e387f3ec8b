/*
 * Reaches an object manager's methods by name through SOM, so callers hold just a WPObject
 * pointer. Each call asks HasMethod first, which turns away a null manager and objects of other
 * classes; then somResolveTyped yields a function that takes the object as first argument. That
 * function type is written by hand and must match the method's signature.
 */
#include "manager_calls.h"

#include <vector>

namespace wdobjcls {
namespace {

using QueryPath = ULONG (*)(WPObject*, ULONG, PSZ);
using SetPath = ULONG (*)(WPObject*, PCSZ);

bool HasMethod(WPObject* manager, const char* name) { return manager && manager->somRespondsTo(name); }

// The limit counts the closing NUL, so 260 leaves room for 259 characters. The buffer starts
// zeroed, so a method that writes nothing yields "".
std::string QueryThrough(WPObject* manager, const char* name, ULONG limit) {
  if (!HasMethod(manager, name) || limit == 0) return {};
  auto query = somResolveTyped<QueryPath>(manager, name);
  std::vector<char> buffer(limit, '\0');
  query(manager, limit, buffer.data());
  return buffer.data();
}

ULONG SetThrough(WPObject* manager, const char* name, PCSZ text) {
  if (!HasMethod(manager, name)) return 0;
  return somResolveTyped<SetPath>(manager, name)(manager, text);
}

}  // namespace

SWP ManagerSelTreePos(WPObject* manager) {
  SWP position;
  if (HasMethod(manager, "QuerySelTreePos"))
    somResolveTyped<ULONG (*)(WPObject*, SWP*)>(manager, "QuerySelTreePos")(manager, &position);
  return position;
}

void ManagerSetSelTreePos(WPObject* manager, const SWP* position) {
  if (HasMethod(manager, "SetSelTreePos"))
    somResolveTyped<ULONG (*)(WPObject*, const SWP*)>(manager, "SetSelTreePos")(manager, position);
}

std::string ManagerIconPath(WPObject* manager, ULONG limit) { return QueryThrough(manager, "QueryIconPath", limit); }
std::string ManagerSavePath(WPObject* manager, ULONG limit) { return QueryThrough(manager, "QuerySavePath", limit); }
ULONG ManagerSetIconPath(WPObject* manager, PCSZ text) { return SetThrough(manager, "SetIconPath", text); }
ULONG ManagerSetSavePath(WPObject* manager, PCSZ text) { return SetThrough(manager, "SetSavePath", text); }

}  // namespace wdobjcls
