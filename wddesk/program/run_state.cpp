/*
 * Holds the process's one run state, built on first use.
 */
#include "run_state.h"

namespace wddesk {

RunState& TheRunState() {
  static RunState state;
  return state;
}

}  // namespace wddesk
