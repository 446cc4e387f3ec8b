// WDDESK's start-up sequence and its three run modes:
//  - interactive (no operation switch): the main window;
//  - command-line operation (/BACKUP, /RESTORE, /SWITCH or /NEW): that one
//    operation with its confirmations and progress window, then the end;
//  - unattended (an operation switch and /NOPROMPT): no window at all, no
//    question (every one answered Yes), progress to the log file only; the
//    run ends when the worker has finished.
//
// Exit codes: 0 for a normal end, including every unattended operation
// whose worker ran, whatever the operation reported; 1 when an unattended
// operation could not start, or when a run that needs windows cannot show
// them (no display).
//
// The program itself holds no window code: the windows come from the
// factory the executable passes in, which is called only by runs that show
// a window, so an unattended run never starts the window system.
#pragma once

#include <memory>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

class Interaction;

// The windows of an interactive or command-line run; none when they cannot
// be shown (the factory has said why).
using WindowFactory = std::unique_ptr<Interaction> (*)(HAB hab);

// The version line of the product information box and the log.
inline constexpr char kVersionNumber[] = "1.20";
inline constexpr char kVersionDate[] = "May 24 1996";

// Runs WDDESK with its command line; answers the exit code.
int RunWddesk(int argc, const char* const* argv, WindowFactory makeWindows);

}  // namespace wddesk
