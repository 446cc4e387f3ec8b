// A second process for the handle table tests, on the prefix in OS2_PREFIX:
//   wps_handle_helper assign DIR TAG COUNT  asks handles for DIR\TAG.0 ...,
//                                           prints "PATH HANDLE" lines
//   wps_handle_helper path HANDLE           prints the path of a handle
//   wps_handle_helper assign DIR TAG COUNT OTHER
//                                           the same, then waits (5 s at most)
//                                           until DIR\OTHER.<COUNT-1> has a
//                                           handle, prints "seen PATH HANDLE"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "dos/os2err.h"
#include "wps/handle_table.h"

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "assign" && (argc == 5 || argc == 6)) {
    int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      std::string path = std::string(argv[2]) + "\\" + argv[3] + "." + std::to_string(i);
      USHORT handle = 0;
      if (APIRET rc = os2::wps::QueryPathHandle(path, handle)) {
        std::fprintf(stderr, "%s: %u\n", path.c_str(), rc);
        return 1;
      }
      std::printf("%s %u\n", path.c_str(), handle);
    }
    if (argc == 6) {
      std::string other = std::string(argv[2]) + "\\" + argv[5] + "." + std::to_string(count - 1);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      USHORT handle = 0;
      while (os2::wps::FindPathHandle(other, handle) != NO_ERROR) {
        if (std::chrono::steady_clock::now() > until) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::printf("seen %s %u\n", other.c_str(), handle);
    }
    return 0;
  }
  if (mode == "path" && argc == 3) {
    std::string path;
    if (os2::wps::QueryHandlePath(static_cast<USHORT>(std::atoi(argv[2])), path)) return 1;
    std::fputs(path.c_str(), stdout);
    return 0;
  }
  return 2;
}
