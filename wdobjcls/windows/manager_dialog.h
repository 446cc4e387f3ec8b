// Dialog 4100, the object manager dialog: the object's class, title,
// location, object ID, icon, styles and settings, with Update, Save...,
// Delete... and Cancel. Controls carry their ids as object names.
#pragma once

#include "wdobjcls/ksobjman.h"

namespace wdobjcls {

// Runs it modally; answers 1 (Update, or closed), 2 (Cancel, Save, a
// delete not done) or 4104 (deleted). Main thread, window session open.
ULONG RunManagerDialog(const ManagerDialogParams& params);

}  // namespace wdobjcls
