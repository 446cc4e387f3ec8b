#include "restore_marker.h"

#include <cstring>
#include <string>
#include <vector>

#include "archive_leftovers.h"
#include "dos/dos.h"
#include "dos/ealist.h"

namespace wddesk {
namespace {

constexpr char kMarkName[] = "WENDARO.RESTORING";

APIRET SetMark(std::string_view directory, std::vector<std::byte> value, ULONG options) {
  const os2::dos::EaSet eas{{0, kMarkName, std::move(value)}};
  os2::dos::Bytes list = os2::dos::EncodeFea2List(eas);
  EAOP2 eaop{};
  eaop.fpFEA2List = list.data();
  return DosSetPathInfo(directory, FIL_QUERYEASIZE, &eaop, sizeof eaop, options);
}

// The mark's text, empty when there is none.
std::string ReadMark(std::string_view directory) {
  os2::dos::Bytes request = os2::dos::EncodeGea2List({kMarkName});
  os2::dos::Bytes found(4096);
  ULONG size = static_cast<ULONG>(found.size());
  std::memcpy(found.data(), &size, sizeof size);
  EAOP2 eaop{};
  eaop.fpGEA2List = request.data();
  eaop.fpFEA2List = found.data();
  if (DosQueryPathInfo(directory, FIL_QUERYEASFROMLIST, &eaop, sizeof eaop) != NO_ERROR) return {};
  std::memcpy(&size, found.data(), sizeof size);
  os2::dos::EaSet eas;
  if (size > found.size() || os2::dos::DecodeFea2List(std::span(found.data(), size), eas) != NO_ERROR) return {};
  const os2::dos::Ea* mark = os2::dos::FindEa(eas, kMarkName);
  // Type word and length word, then the text.
  if (!mark || mark->value.size() <= 4) return {};
  return std::string(reinterpret_cast<const char*>(mark->value.data()) + 4, mark->value.size() - 4);
}

}  // namespace

APIRET MarkSlotInRestore(std::string_view desktopDirectory) {
  // On the disk before any file of the slot: a crash then always leaves
  // a slot that the next restore can tell as unfinished.
  return SetMark(desktopDirectory, os2::dos::MakeAsciiEaValue(ThisSetOwner()), DSPI_WRTTHRU);
}

// Not written through: the restore's one flush before the shell is reset
// takes it to the disk, and a mark a crash brings back only makes the next
// restore empty a slot that never became the running one.
void ClearSlotMark(std::string_view desktopDirectory) { SetMark(desktopDirectory, {}, 0); }

bool LeftByGoneRestore(std::string_view desktopDirectory) {
  const std::string owner = ReadMark(desktopDirectory);
  return !owner.empty() && OwnerIsGone(owner);
}

}  // namespace wddesk
