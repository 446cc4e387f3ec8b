/*
 * Holds what the suite consists of, as constant tables: files with their subdirectory, desktop
 * objects with their setup strings, and the classes to register. The installation walks the tables
 * in order, joins file names to the source and target directories and replaces the % tokens in the
 * setup strings. Names must agree across the tables: a program or document named in a setup string
 * has to be copied to the directory that its token stands for.
 */
#include "install_tables.h"

namespace wdsetup {
namespace {

constexpr FileEntry kWorkplaceManagerFiles[] = {
    {"WDDESK.EXE", "BIN"},   {"WDDESK.HLP", "HELP"},  {"WDDESK.ICO", "BIN"},  {"WPBACKUP.ICO", "BIN"},
    {"WPRESET.ICO", "BIN"},  {"WPRESTOR.ICO", "BIN"}, {"DESKTOP.ICO", "BIN"}, {"BLANKDSK.RC", "BIN"},
};
constexpr FileEntry kObjectManagerFiles[] = {{"WDOBJCLS.DLL", "DLL"}, {"WDOBJCLS.HLP", "HELP"}};
constexpr FileEntry kObjectEditorFiles[] = {{"WDOBJED.EXE", "BIN"}, {"WDOBJED.ICO", "BIN"}, {"WDOBJED.HLP", "HELP"}};
constexpr FileEntry kOnlineReferenceFiles[] = {
    {"WDDESK.INF", "HELP"}, {"WDDESK.FAQ", "HELP"}, {"WPSGUIDE.INF", "HELP"}};

// Its OBJECTID is the location of the objects in the tables below, so the two must change
// together. Unlike those objects, an existing folder is updated and not replaced.
constexpr ObjectEntry kFolder[] = {
    {"WPFolder", "Wendaro", "<WP_DESKTOP>", "OBJECTID=<WDU_MAIN>;", kUpdateIfExists},
};
// The "^" in a title is a line break on the desktop. BLANKDSK.RC can be named without a path
// because STARTUPDIR=%BIN is where the file table puts it.
constexpr ObjectEntry kWorkplaceManagerObjects[] = {
    {"WPProgram", "Wendaro", "<WDU_MAIN>", "PROGTYPE=PM;EXENAME=%BIN\\WDDESK.EXE;OBJECTID=<WDU_WENDARO>;",
     kReplaceIfExists},
    {"WPProgram", "Blank Desktop^Resource File", "<WDU_MAIN>",
     "PROGTYPE=PM;EXENAME=E.EXE;STARTUPDIR=%BIN;PARAMETERS=BLANKDSK.RC;OBJECTID=<WDU_WDBLANKDESK>;",
     kReplaceIfExists},
};
// %ICON and %OMF both stand for the DATA directory: with target C:\KSY the string begins
// "ICONPATH=C:\KSY\DATA;SAVEPATH=C:\KSY\DATA;". The class is the one registered through kClasses.
constexpr ObjectEntry kObjectManagerObjects[] = {
    {"KSObjMan", "Object Manager", "<WDU_MAIN>", "ICONPATH=%ICON;SAVEPATH=%OMF;OBJECTID=<WDU_OBJECTMANAGER>;",
     kReplaceIfExists},
};
constexpr ObjectEntry kObjectEditorObjects[] = {
    {"WPProgram", "Object Editor", "<WDU_MAIN>",
     "PROGTYPE=PM;EXENAME=%BIN\\wdobjed.exe;STARTUPDIR=%OMF;ASSOCFILTER=*.OMF;OBJECTID=<WDU_OBJECTEDITOR>;",
     kReplaceIfExists},
};
constexpr ObjectEntry kOnlineReferenceObjects[] = {
    {"WPProgram", "Wendaro^Reference", "<WDU_MAIN>",
     "PROGTYPE=PM;EXENAME=VIEW.EXE;STARTUPDIR=%HELP;PARAMETERS=WDDESK.INF;OBJECTID=<WDU_WDREFERENCE>;",
     kReplaceIfExists},
    {"WPProgram", "Customizing^The OS/2 Workplace", "<WDU_MAIN>",
     "PROGTYPE=PM;EXENAME=VIEW.EXE;STARTUPDIR=%HELP;PARAMETERS=WPSGUIDE.INF;OBJECTID=<WDU_WDCUSTWPS>;",
     kReplaceIfExists},
    {"WPProgram", "Wendaro^Frequently Asked Questions", "<WDU_MAIN>",
     "PROGTYPE=PM;EXENAME=E.EXE;STARTUPDIR=%HELP;PARAMETERS=WDDESK.FAQ;OBJECTID=<WDU_WDFAQ>;", kReplaceIfExists},
};

// The module has no extension, as RegisterClassEntry adds ".DLL". With replace false, KSObjMan is
// registered as a class of its own and the WPAbstract entry is not used.
constexpr ClassEntry kClasses[] = {
    {"WDOBJCLS", "KSObjMan", "WPAbstract", false, 20, 0},
};

}  // namespace

const Component kWorkplaceManager{kWorkplaceManagerFiles, kWorkplaceManagerObjects};
const Component kObjectManager{kObjectManagerFiles, kObjectManagerObjects};
const Component kObjectEditor{kObjectEditorFiles, kObjectEditorObjects};
const Component kOnlineReference{kOnlineReferenceFiles, kOnlineReferenceObjects};
const std::span<const ObjectEntry> kFolderObjects{kFolder};
// SetupRun takes this as its default class list, so a row added to kClasses reaches an
// installation without further change.
const std::span<const ClassEntry> kClassTable{kClasses};

bool ClassEntryApplies(const ClassEntry& entry, ULONG systemMajor, ULONG systemMinor) {
  return systemMajor > entry.major || systemMinor >= entry.minor;
}

}  // namespace wdsetup
