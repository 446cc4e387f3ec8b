// Extended-attribute lists come from outside: programs hand them to
// DosSetPathInfo and DosOpen, and the backup reads them back from data
// files. Whatever the bytes, decoding must stay inside them, and a list that
// decodes must survive encoding unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "dos/ealist.h"
#include "dos/os2err.h"

using namespace os2::dos;

static bool SameSet(const EaSet& a, const EaSet& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].flags != b[i].flags || a[i].name != b[i].name || a[i].value != b[i].value) return false;
  return true;
}

static void CheckFea2List(std::span<const std::byte> input) {
  EaSet eas;
  if (DecodeFea2List(input, eas) != NO_ERROR) return;
  Bytes encoded = EncodeFea2List(eas);
  if (encoded.size() != Fea2ListSize(eas)) std::abort();
  EaSet again;
  if (DecodeFea2List(encoded, again) != NO_ERROR || !SameSet(eas, again)) std::abort();
  if (EncodeFea2List(again) != encoded) std::abort();
}

static void CheckGea2List(std::span<const std::byte> input) {
  std::vector<std::string> names;
  if (DecodeGea2List(input, names) != NO_ERROR) return;
  Bytes encoded = EncodeGea2List(names);
  std::vector<std::string> again;
  if (DecodeGea2List(encoded, again) != NO_ERROR || again != names) std::abort();
  if (EncodeGea2List(again) != encoded) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that any read past the input is seen.
  Bytes input(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size);
  CheckFea2List(input);
  CheckGea2List(input);
  return 0;
}
