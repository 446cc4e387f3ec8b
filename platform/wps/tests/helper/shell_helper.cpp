// A second process for the shell tests, on the prefix in OS2_PREFIX:
//   wps_shell_helper create LOCATION TAG COUNT  makes COUNT programs titled
//                                  TAG.0 ... in LOCATION, prints each handle
//   wps_shell_helper titles LOCATION  prints the titles of the abstract objects
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pm/pmbase.h"
#include "wps/object_table.h"
#include "wps/winobject_api.h"
#include "wps/wpfolder.h"

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "create" && argc == 5) {
    int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      std::string title = std::string(argv[3]) + "." + std::to_string(i);
      HOBJECT object = WinCreateObject("WPProgram", title.c_str(), "EXENAME=X.EXE;", argv[2], CO_FAILIFEXISTS);
      if (!object) {
        std::fprintf(stderr, "%s: %lx\n", title.c_str(), static_cast<unsigned long>(WinGetLastError(0)));
        return 1;
      }
      std::printf("%lu\n", static_cast<unsigned long>(object));
    }
    return 0;
  }
  if (mode == "titles" && argc == 3) {
    auto* folder = dynamic_cast<WPFolder*>(os2::wps::WakeObject(WinQueryObject(argv[2])));
    if (!folder || !folder->wpPopulate(0, nullptr, FALSE)) return 1;
    for (WPObject* o = folder->wpQueryContent(nullptr, QC_FIRST); o; o = folder->wpQueryContent(o, QC_NEXT))
      std::printf("%s\n", o->wpQueryTitle());
    return 0;
  }
  return 2;
}
