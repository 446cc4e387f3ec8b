/*
 * Holds the one shared ClassValues, created on the first call.
 */
#include "ksobjman.h"

namespace wdobjcls {

ClassValues& Values() {
  static ClassValues values;
  return values;
}

}  // namespace wdobjcls
