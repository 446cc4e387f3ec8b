// Building profile files byte by byte for the tests, and the small profile
// whose exact layout they check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os2::prf::test {

class Bytes {
 public:
  explicit Bytes(std::size_t size) : bytes_(size) {}
  explicit Bytes(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}
  Bytes& Dword(std::size_t at, std::uint32_t value) {
    Word(at, value & 0xFFFF);
    return Word(at + 2, value >> 16);
  }
  Bytes& Word(std::size_t at, std::uint32_t value) {
    bytes_.at(at) = static_cast<std::byte>(value & 0xFF);
    bytes_.at(at + 1) = static_cast<std::byte>(value >> 8 & 0xFF);
    return *this;
  }
  Bytes& Text(std::size_t at, std::string_view text) {  // text with its zero byte
    for (std::size_t i = 0; i < text.size(); ++i) bytes_.at(at + i) = static_cast<std::byte>(text[i]);
    bytes_.at(at + text.size()) = std::byte{0};
    return *this;
  }
  Bytes& Raw(std::size_t at, std::string_view data) {
    for (std::size_t i = 0; i < data.size(); ++i) bytes_.at(at + i) = static_cast<std::byte>(data[i]);
    return *this;
  }
  const std::vector<std::byte>& Get() const { return bytes_; }
  std::string AsString() const { return std::string(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()); }

 private:
  std::vector<std::byte> bytes_;
};

// "App": "K1" = 01 02, "K2" = (no bytes); "B": "x" = "yz\0", laid out as
// Serialize lays it out.
inline Bytes SmallProfileBytes() {
  Bytes b(151);
  b.Dword(0, 0xFFFFFFFF).Dword(4, 20).Dword(8, 151);
  // application "App" at 20, its name at 40
  b.Dword(20, 100).Dword(20 + 4, 44).Word(20 + 12, 4).Word(20 + 14, 4).Dword(20 + 16, 40).Text(40, "App");
  // key "K1" at 44: name at 68, value at 71
  b.Dword(44, 73).Word(44 + 8, 3).Word(44 + 10, 3).Dword(44 + 12, 68).Word(44 + 16, 2).Word(44 + 18, 2);
  b.Dword(44 + 20, 71);
  b.Text(68, "K1").Raw(71, "\x01\x02");
  // key "K2" at 73: name at 97, empty value at 100
  b.Word(73 + 8, 3).Word(73 + 10, 3).Dword(73 + 12, 97).Dword(73 + 20, 100).Text(97, "K2");
  // application "B" at 100, its name at 120
  b.Dword(100 + 4, 122).Word(100 + 12, 2).Word(100 + 14, 2).Dword(100 + 16, 120).Text(120, "B");
  // key "x" at 122: name at 146, value at 148
  b.Word(122 + 8, 2).Word(122 + 10, 2).Dword(122 + 12, 146).Word(122 + 16, 3).Word(122 + 18, 3);
  b.Dword(122 + 20, 148).Text(146, "x").Raw(148, std::string_view("yz\0", 3));
  return b;
}

}  // namespace os2::prf::test
