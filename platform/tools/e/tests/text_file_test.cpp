// The System Editor's files: code page 850 text, the line ends and the end
// mark a file had come back as they were, characters 850 lacks become "?".
#include <gtest/gtest.h>

#include "text_file.h"

namespace system_editor {
namespace {

struct RoundTrip {
  const char* what;
  std::string bytes;     // the file
  std::string text;      // what the editor shows (UTF-8)
  LineEnds lineEnds;
  bool endOfFileMark;
};

class TextFileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(TextFileRoundTrip, ReadsAsTextAndWritesTheSameBytesBack) {
  const RoundTrip& c = GetParam();
  const DecodedText decoded = DecodeText(c.bytes, 850);
  EXPECT_EQ(decoded.text, c.text);
  EXPECT_EQ(decoded.format.lineEnds, c.lineEnds);
  EXPECT_EQ(decoded.format.endOfFileMark, c.endOfFileMark);
  EXPECT_FALSE(decoded.undefinedBytes);
  const EncodedText encoded = EncodeText(decoded.text, decoded.format, 850);
  EXPECT_EQ(encoded.bytes, c.bytes);
  EXPECT_EQ(encoded.unencodable, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextFileRoundTrip,
    ::testing::Values(
        // 0x81 ü, 0xE1 ß, 0x84 ä, 0xFF no-break space, 0xB0 a shade block.
        RoundTrip{"cp850", "Gr\x81\xE1" "e\r\nM\x84rz\xFF" "1\xB0\r\n", "Grüße\nMärz\u00A01░\n", LineEnds::CrLf,
                  false},
        RoundTrip{"end mark", "one\r\ntwo\x1A", "one\ntwo", LineEnds::CrLf, true},
        RoundTrip{"lf only", "one\ntwo\n", "one\ntwo\n", LineEnds::Lf, false},
        RoundTrip{"one line", "just this", "just this", LineEnds::CrLf, false},
        RoundTrip{"empty", "", "", LineEnds::CrLf, false},
        RoundTrip{"only the mark", "\x1A", "", LineEnds::CrLf, true},
        RoundTrip{"tabs and blank lines", "\ta\r\n\r\n\r\nb", "\ta\n\n\nb", LineEnds::CrLf, false}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(TextFile, OnlyAFinalCtrlZIsTheEndMark) {
  const DecodedText decoded = DecodeText("a\x1A" "b\r\n", 850);
  EXPECT_EQ(decoded.text, "a\x1A" "b\n");
  EXPECT_FALSE(decoded.format.endOfFileMark);
}

TEST(TextFile, AFileWithSomeCrLfGetsCrLfEverywhere) {
  const DecodedText decoded = DecodeText("a\r\nb\nc", 850);
  EXPECT_EQ(decoded.text, "a\nb\nc");
  EXPECT_EQ(EncodeText(decoded.text, decoded.format, 850).bytes, "a\r\nb\r\nc");
}

TEST(TextFile, CharactersTheCodePageLacksAreWrittenAsQuestionMarks) {
  const EncodedText encoded = EncodeText("price\n5 € or 4 £\n\u4E2D", TextFormat{}, 850);
  EXPECT_EQ(encoded.bytes, "price\r\n5 ? or 4 \x9C\r\n?");
  EXPECT_EQ(encoded.unencodable, 2u);
  EXPECT_EQ(encoded.firstUnencodable, "€");
  EXPECT_EQ(encoded.firstUnencodableLine, 2u);
}

}  // namespace
}  // namespace system_editor
