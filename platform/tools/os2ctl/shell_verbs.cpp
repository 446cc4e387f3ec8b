// The shell: starting the system, and what the shell holds.
#include <algorithm>
#include <cstdio>
#include <string>

#include "dos/os2err.h"
#include "pm/desktop/desktop_view.h"
#include "verbs.h"
#include "wps/object_table.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"
#include "wps/wpfolder.h"

namespace os2ctl {

// --- boot -------------------------------------------------------------------------

static int Boot() {
  os2::wps::StartReport report;
  if (APIRET rc = os2::wps::BootSystem(&report)) return Missing("CONFIG.SYS", ErrorText(rc));
  for (const std::string& line : report.ran) std::printf("ran %s\n", line.c_str());
  for (const std::string& line : report.created) std::printf("created %s\n", line.c_str());
  for (const std::string& line : report.failed) std::printf("failed %s\n", line.c_str());
  HOBJECT desktop = WinQueryObject("<WP_DESKTOP>");
  if (!desktop) return Missing("<WP_DESKTOP>", "the shell has no desktop");
  char path[CCHMAXPATH] = {};
  WinQueryObjectPath(desktop, path, sizeof path);
  std::printf("shell up: desktop %s\n", path);
  return 0;
}

// --- objects ----------------------------------------------------------------------

// One line per object: a title's line breaks are shown as the "^" that
// makes them in titles given to the shell.
static void PrintObject(WPObject* object, int depth) {
  PSZ objectId = object->wpQueryObjectID();
  std::string title = ForTerminal(object->wpQueryTitle());
  std::replace(title.begin(), title.end(), '\n', '^');
  std::printf("%*s%s \"%s\" %s 0x%05lX\n", depth * 2, "", object->somGetClassName(), title.c_str(),
              objectId ? objectId : "-", static_cast<unsigned long>(object->wpQueryHandle()));
}

static void PrintTree(WPObject* object, int depth) {
  PrintObject(object, depth);
  auto* folder = dynamic_cast<WPFolder*>(object);
  // The drives folder lists every drive: shown, not walked.
  if (!folder || dynamic_cast<WPDrives*>(object) || depth > 32) return;
  if (!folder->wpPopulate(0, folder->Path().c_str(), FALSE)) return;
  for (WPObject* child = folder->wpQueryContent(nullptr, QC_FIRST); child;
       child = folder->wpQueryContent(child, QC_NEXT))
    PrintTree(child, depth + 1);
}

static int Objects(std::string where) {
  if (where.empty()) where = "<WP_DESKTOP>";
  if (!os2::wps::ShellAvailable()) return MissingOs2(where, "the shell is not running");
  HOBJECT handle = WinQueryObject(where.c_str());
  WPObject* object = handle ? os2::wps::WakeObject(handle) : nullptr;
  if (!object) return MissingOs2(where, "no such object");
  PrintTree(object, 0);
  return 0;
}

// --- shell ------------------------------------------------------------------------

static os2::pm::DesktopViewOptions view;

static int Shell() { return os2::pm::RunDesktopView(view); }

void AddShellVerbs(CLI::App& app) {
  CLI::App* boot = AddVerb(app, "boot", "", "system start: RUN= lines, the profile pair, the shell");
  OnRun(boot, Boot);
  static std::string folder;
  CLI::App* objects = AddVerb(app, "objects", "[FOLDER]",
                              "the object tree the shell holds (class, title, ID, handle); the desktop "
                              "unless a folder's path or object ID is given");
  InCodePage(objects->add_option("FOLDER", folder, "an OS/2 path or an object ID such as <WP_DESKTOP>"));
  OnRun(objects, [] { return Objects(folder); });
  CLI::App* shell = AddVerb(app, "shell", "[FOLDER] [--open OBJECT] [--drop OBJECT --on TARGET [--keys KEYS]] [--screenshot FILE]",
                            "the desktop view: a folder's objects as icons (the desktop unless a folder is given)");
  InCodePage(shell->add_option("FOLDER", view.folder, "an OS/2 path or an object ID"));
  InCodePage(shell->add_option("--open", view.open, "open this object once the window is up"));
  CLI::Option* drop = InCodePage(shell->add_option("--drop", view.drop, "drop this object, as a mouse would..."));
  CLI::Option* on = InCodePage(shell->add_option("--on", view.on, "...on this object"));
  drop->needs(on);
  on->needs(drop);
  shell->add_option("--keys", view.keys, "keys held at the drop: ctrl (copy onto a folder), ctrl+shift (shadow)")
      ->check(CLI::IsMember({"ctrl", "ctrl+shift"}))
      ->needs(drop);
  shell->add_option("--screenshot", view.screenshot, "save the topmost window as PNG (host file), cancel it, end");
  OnRun(shell, Shell);
}

}  // namespace os2ctl
