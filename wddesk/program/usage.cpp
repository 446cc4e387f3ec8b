/*
 * Supplies the fixed help text and the version line as strings and leaves the printing to the
 * caller. Neither function reads settings, keeps state or can be affected by the other, so they
 * may be called at any point of a start. The help text is written by hand and is not generated
 * from the switch parser or the response file reader, so a change to a switch, a keyword, a
 * default or an exit code has to be made here as well.
 */
#include "usage.h"

namespace wddesk {

// The raw string keeps line breaks and backslashes exactly as typed, so \OS2\OS2.INI needs no
// doubling and the columns appear as laid out here. It starts directly after the opening
// parenthesis, so there is no blank first line, and it ends with a line break. A closing
// parenthesis followed at once by a double quote would end the text early.
std::string UsageText() {
  return R"(Usage: wddesk [operation] [/NOPROMPT] [switches...]

Backs up, restores, switches and creates OS/2 workplaces. Switches may be
written in any case; one with a value takes it after "=".

Operations (the last one given wins; without one the main window opens):
  /BACKUP          back the running workplace up into a new archive set
  /RESTORE         restore archive set /REV=n (0, the newest, by default)
  /SWITCH          make another workplace the running one (/USR and /SYS,
                   or /DESKTOP=name)
  /NEW             create a new workplace from /URC (and /SRC) resource files
  /LIST            list the archive sets of the archive location, newest
                   first: number, control file, time, desktop, user and
                   system profile, items, bytes; changes nothing
  /VERIFY[=n]      check archive set n (default 0, the newest) as a restore
                   reads it; prints what is wrong; changes nothing
  /? -h --help     this text          --version   the version line

Run modes:
  /NOPROMPT        unattended: no window, every question answered Yes,
                   progress to the log file; failures also go to stderr
  /NOLOGO          no product information box at start

Settings kept for later runs:
  /LOC=directory   the archive location
  /LOG=file        the log file             /NOAUDIT     no log file
  /UPDATE          rewrite CONFIG.SYS after a switch, restore or new
                   workplace                /NOUPDATE    leave it alone
  /REUSE           reuse the default names (\Desktop, \OS2\OS2.INI and
                   \OS2\OS2SYS.INI on the boot drive)  /NOREUSE  never
  /CLEANUP         remove the previous workplace after a restore
                                            /NOCLEANUP   keep it
  /PORTABLE        carry the machine's entries into a new workplace
                                            /NOTPORTABLE do not
  /MAXREVS=n       archive sets kept (oldest deleted beyond n)
  /MAXDESKS=n      workplaces kept side by side (at most 36)
  /PROF=directory  where the settings profile WENDARO.INI is

Values for this run:
  /RSP=file        read a response file (before the other switches)
  /DESKTOP=name    the on-line workplace of that name
  /USR=path        user profile             /SYS=path    system profile
  /URC=file        user resource file       /SRC=file    system resource file
  /REV=n           archive set to restore (0 is the newest)

Response file keywords ("Keyword = value", comments begin with *, REM, //
or ;):
  ArchiveLocation, LogFile, DisableAudit, MaxRevisionLevels,
  MaxResidentDesktops, PortableRestore, UpdateConfigSys, ReUseDefaultNames,
  CleanupAfterRestore (YES or NO), AdditionalBackFile, CopyUserApplication,
  CopySystemApplication (one line per entry), CopyKey (ignored)

Exit codes:
  0  the operation did all it was asked
  1  it could not start (nothing to restore, a profile not given, no such
     archive set ...)
  2  it ran but failed or left items out, or /VERIFY found problems
)";
}

// The argument already has to contain the word "Version", as only the product name is put before
// it. No line break is added, unlike in the help text. The explicit conversion is needed because a
// literal and a string_view cannot be joined with +.
std::string VersionText(std::string_view versionLine) { return "Wendaro WDDESK " + std::string(versionLine); }

}  // namespace wddesk
