#include "printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "errors.h"
#include "os2err.h"
#include "prefix.h"

namespace os2::dos {

namespace fs = std::filesystem;

bool IsPrinterDevice(std::string_view name) {
  std::string upper;
  for (char c : name) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (!upper.empty() && upper.back() == ':') upper.pop_back();
  if (upper.starts_with("\\DEV\\")) upper.erase(0, 5);
  return upper == "PRN" || upper == "LPT1";
}

fs::path PrinterHostFile() {
  auto system = CurrentSystem();
  if (system && !system->printer.empty()) return system->printer;
  return PrefixDirectory() / "printer" / "LPT1.PRN";
}

APIRET OpenPrinter(UniqueFd& fd) {
  const fs::path file = PrinterHostFile();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fd = UniqueFd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  return fd.Valid() ? NO_ERROR : LastHostError();
}

APIRET PrintHostFile(const fs::path& source) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Valid()) return LastHostError();
  UniqueFd out;
  if (APIRET rc = OpenPrinter(out)) return rc;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastHostError();
    if (got == 0) return NO_ERROR;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out.Get(), buffer + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return LastHostError();
      done += put;
    }
  }
}

}  // namespace os2::dos
