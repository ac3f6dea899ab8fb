#include "common/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Escaped, ShowsOutsideTextWithoutLettingItSteerTheTerminal) {
  struct Row {
    std::string in;
    std::string shown;
  };
  const Row rows[] = {
      {"data.txt", "data.txt"},
      {"", ""},
      {"a b,c#~", "a b,c#~"},
      // A title change, a screen clear and a bell between the letters.
      {"evil\x1b]0;pwned\a\x1b[2Jname", "evil\\x1b]0;pwned\\x07\\x1b[2Jname"},
      {"two\nlines\r", "two\\x0alines\\x0d"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      // A backslash is doubled, so an escape in the output always means one.
      {"a\\x1b", "a\\\\x1b"},
      // Well-formed UTF-8 is kept: accents, CJK, an emoji.
      {"donn\xc3\xa9\x65s \xe6\x97\xa5 \xf0\x9f\x98\x80",
       "donn\xc3\xa9\x65s \xe6\x97\xa5 \xf0\x9f\x98\x80"},
      // C1 controls (U+009B is CSI on some terminals) and the bidi and line controls.
      {"\xc2\x9b\x32J", "\\xc2\\x9b2J"},
      {"\xc2\x85", "\\xc2\\x85"},
      {"x\xe2\x80\xaey", "x\\xe2\\x80\\xaey"},
      {"\xe2\x80\xa8\xe2\x81\xa6", "\\xe2\\x80\\xa8\\xe2\\x81\\xa6"},
      // Not UTF-8: a lone continuation, Latin-1, an overlong slash, a
      // surrogate, past U+10FFFF, a cut sequence at the end.
      {"\x80", "\\x80"},
      {"caf\xe9!", "caf\\xe9!"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"ok\xe6\x97", "ok\\xe6\\x97"},
      // A cut sequence does not swallow the character after it.
      {"\xe6\x41", "\\xe6\x41"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(common::escaped(row.in), row.shown);
  }
}

TEST(Escaped, EveryByteOutsideTheKeptOnesIsEscapedWhateverSurroundsIt) {
  // Each byte value alone and between letters: the output holds no control
  // byte and no byte from 0x80 up that is not part of a kept character.
  for (int b = 0; b < 256; ++b) {
    const std::string in = "a" + std::string(1, static_cast<char>(b)) + "z";
    const std::string out = common::escaped(in);
    SCOPED_TRACE(b);
    for (const char c : out) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 32 && u < 127) << out;
    }
    EXPECT_EQ(out.front(), 'a');
    EXPECT_EQ(out.back(), 'z');
  }
}

}  // namespace
