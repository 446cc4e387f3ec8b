// Calls on an object manager that code outside its class makes: through
// the method names of the class, so the caller needs only a WPObject (the
// class may live in a module the caller never linked).
#pragma once

#include <string>

#include "wps/wpobject.h"

namespace wdobjcls {

// The directories (at most `limit` - 1 characters); "" without a manager
// or when it is no object manager.
std::string ManagerIconPath(WPObject* manager, ULONG limit = 512);
std::string ManagerSavePath(WPObject* manager, ULONG limit = 260);
ULONG ManagerSetIconPath(WPObject* manager, PCSZ text);
ULONG ManagerSetSavePath(WPObject* manager, PCSZ text);
// The selector's saved position (all zero: never saved).
SWP ManagerSelTreePos(WPObject* manager);
void ManagerSetSelTreePos(WPObject* manager, const SWP* position);

}  // namespace wdobjcls
