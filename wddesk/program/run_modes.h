// WDDESK's start-up sequence and its three run modes:
//  - interactive (no operation switch): the main window;
//  - command-line operation (/BACKUP, /RESTORE, /SWITCH or /NEW): that one
//    operation with its confirmations and progress window, then the end;
//  - unattended (an operation switch and /NOPROMPT): no window at all, no
//    question (every one answered Yes), progress to the log file only; the
//    run ends when the worker has finished.
// Beside them the inquiries, which change nothing: /?, -h, --help (usage.h)
// and --version before the system is looked at; /LIST and /VERIFY[=n]
// (archive_report.h) once the settings are loaded, instead of any
// operation.
//
// Exit codes (exit_codes.h): 0 when the operation did all it was asked (and
// for a normal end of the other modes); 1 when an unattended operation
// could not start; 2 when it ran but failed (no set written, a restore,
// switch or new workplace that did not happen) or left items out. Every
// failure and item error of an unattended run is also printed on stderr;
// a run that succeeds prints nothing. Until the window layer exists, a run
// that needs a window says so on stderr and ends with 1 as well.
#pragma once

namespace wddesk {

// The version line of the product information box and the log.
inline constexpr char kVersionNumber[] = "1.20";
inline constexpr char kVersionDate[] = "May 24 1996";

// Runs WDDESK with its command line; answers the exit code.
int RunWddesk(int argc, const char* const* argv);

}  // namespace wddesk
