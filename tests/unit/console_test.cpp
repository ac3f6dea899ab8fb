/*
 * Drives a Console through a ScriptedHost, which supplies the input and records output, error text
 * and commands. A test queues input, builds the console on one build's profile, makes its calls in
 * order and compares the host's record with the expected bytes. Output, reads and pauses are
 * linked by the line-open flag: a record leaves its line open, and the next action decides whether
 * a line end goes first. Failing statements throw FatalError, which fatal_number turns into a
 * number for the tables. Table rows get a new host and console, since both carry state between
 * calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "common/fatal.h"
#include "console/console.h"
#include "demo/profiles.h"
#include "tests/support/scripted_host.h"

namespace console {
namespace {

using namespace common::err;  // F6103 and the other error numbers
using common::bits;
using common::here;
using common::u32;
using test_support::ScriptedHost;
using test_support::Terminals;

// A copy would be a second console over the same line-open flag and input line.
static_assert(!std::is_copy_constructible_v<Console> && !std::is_copy_assignable_v<Console>);

// With both flags left at their defaults, input and output are redirected.
constexpr Terminals kPiped{};
constexpr Terminals kTerminal{.input = true, .output = true};

// The builds' console rows, for tables that hold in both.
constexpr std::array kBuilds{std::pair{"wabrin", demo::kWabrin.console},
                             std::pair{"wabrin1", demo::kWabrin1.console}};
constexpr std::array kConsoles{std::pair{"piped", kPiped}, std::pair{"terminal", kTerminal}};

// The error number a call ends with, 0 when it returns.
template <typename F>
common::i32 fatal_number(F&& f) {
  // Only FatalError is turned into a number. Any other exception passes through and fails the
  // test, so it can't be mistaken for an expected error.
  try {
    f();
  } catch (const common::FatalError& e) {
    return e.number;
  }
  return 0;
}

// ---- Records ----------------------------------------------------------

struct RecordRow {
  std::vector<std::string> records;  // written one after another
  std::string bytes;
};

TEST(Records, CarriageControl) {
  // The line end is written in front of a record, not after it. For " A" and "0X", A leaves its
  // line open; the 0 ends that line and adds an empty one, giving two CR LF before X. As a first
  // record, "0X" has no line to end and gives just one.
  const RecordRow rows[] = {
      // The first output starts where the cursor stands.
      {.records = {" HELLO"}, .bytes = "HELLO"},
      {.records = {" ONE", " TWO"}, .bytes = "ONE\r\nTWO"},
      {.records = {"0X"}, .bytes = "\r\nX"},
      {.records = {" A", "0X"}, .bytes = "A\r\n\r\nX"},
      {.records = {"1X"}, .bytes = "\r\n\f\b \rX"},
      {.records = {" A", "1X"}, .bytes = "A\r\n\f\b \rX"},
      {.records = {" A", "+X"}, .bytes = "A\rX"},
      // Any other first character counts as a blank and is not shown.
      {.records = {" A", "QX"}, .bytes = "A\r\nX"},
      // An empty record writes only its control, but opens a line.
      {.records = {"", " X"}, .bytes = "\r\nX"},
      {.records = {" " + std::string(300, 'w')}, .bytes = std::string(300, 'w')},
  };
  for (const RecordRow& row : rows) {
    SCOPED_TRACE(row.records.front());
    ScriptedHost host;
    // A new console starts with no line open, which is what the rows with a single record rely on.
    Console console(demo::kWabrin.console, host);
    for (const std::string& r : row.records) console.write_line(r);
    EXPECT_EQ(host.output(), row.bytes);
    // Even a record without text leaves its line open; the matching line end comes with the next
    // output or at the end.
    EXPECT_TRUE(console.line_open());
  }
}

TEST(Records, BannerFormatAfterARead) {
  // Record end, literal, record end, literal, record end: an empty line, the
  // two literals on lines of their own, and one more empty line.
  const FormatItem banner[] = {RecordEnd{}, Literal{" NEW GRAPH"}, RecordEnd{},
                               Literal{" ENTER COMMAND"}, RecordEnd{}};
  // With both ends at a terminal the read leaves no line open, so the banner starts on a closed
  // line.
  ScriptedHost host({"1"}, kTerminal);
  Console console(demo::kWabrin1.console, host);
  f32 x = 0;
  f32* vars[] = {&x};
  console.read_list(vars, here("t"));
  // The five items make four records: empty, NEW GRAPH, ENTER COMMAND, empty. The first opens a
  // line without writing anything, and each later one writes CR LF first. The last, empty record
  // is why two CR LF stand before NEXT.
  console.write(banner);
  console.write_line(" NEXT");
  EXPECT_EQ(host.output(), "\r\nNEW GRAPH\r\nENTER COMMAND\r\n\r\nNEXT");
}

// ---- Sharing the console state -----------------------------------------

TEST(Dialogue, PromptAndAnswerInEachConsoleArrangement) {
  struct Row {
    const char* name;
    Terminals terminals;
    // One text line per transfer, marked out or in, with control characters escaped. The host ends
    // an answer with CR LF at a terminal and with LF alone from a pipe.
    std::string transcript;
  };
  const Row rows[] = {
      {"both terminals share one state", kTerminal,
       "out|AMPLITUDE OF SINE WAVE = \\r\\n\n"
       "in|1\\r\\n\n"
       "out|NEXT\\r\\n\n"},
      {"both redirected", kPiped,
       "out|AMPLITUDE OF SINE WAVE = \n"
       "in|1\\n\n"
       "out|\\r\\n\n"
       "out|NEXT\\r\\n\n"},
      {"input only a terminal",
       {.input = true, .output = false},
       "out|AMPLITUDE OF SINE WAVE = \n"
       "in|1\\r\\n\n"
       "out|\\r\\n\n"
       "out|NEXT\\r\\n\n"},
      {"output only a terminal",
       {.input = false, .output = true},
       "out|AMPLITUDE OF SINE WAVE = \n"
       "in|1\\n\n"
       "out|\\r\\n\n"
       "out|NEXT\\r\\n\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedHost host({"1"}, row.terminals);
    Console console(demo::kWabrin.console, host);
    console.write_line(" AMPLITUDE OF SINE WAVE = ");
    f32 x = 0;
    f32* vars[] = {&x};
    console.read_list(vars, here("t"));
    EXPECT_EQ(x, 1.0f);
    // Shared: the read ended the line, so the next record starts in place.
    EXPECT_EQ(console.line_open(), !(row.terminals.input && row.terminals.output));
    // If the line is still open after the read, this record writes its own CR LF first, which is
    // the separate out entry before NEXT. In the shared arrangement that entry is absent, because
    // the line end already came before the answer.
    console.write_line(" NEXT");
    // Ends the line that NEXT left open. Without it the last CR LF of each transcript would be
    // missing and the flag would stay set.
    console.finish();
    EXPECT_EQ(host.transcript(), row.transcript);
    EXPECT_FALSE(console.line_open());
  }
}

// ---- List-directed reads -----------------------------------------------

struct ListRow {
  std::vector<std::string> lines;
  u32 bits = 0;  // of the variable afterwards, which starts as 1.0
  common::i32 error = 0;
};

TEST(ListRead, OneRealInBothBuildsAndArrangements) {
  // The bits 0x3F800000 are the starting 1.0, so those rows expect the variable to be left alone:
  // a null value, as before a comma or in "2*", assigns nothing. Empty and blank lines are skipped
  // until a value or the end of input is found. A value may have 100 characters: 99 zeros and a 2
  // pass, 100 zeros and a 2 give F6103.
  const ListRow rows[] = {
      {.lines = {"", "", "3.5"}, .bits = 0x40600000},
      {.lines = {"   ", "\t 3.5"}, .bits = 0x40600000},
      {.lines = {"3.5 7"}, .bits = 0x40600000},
      {.lines = {"3.5,7"}, .bits = 0x40600000},
      {.lines = {"3.5/"}, .bits = 0x40600000},
      {.lines = {"5"}, .bits = 0x40A00000},
      {.lines = {"-0"}, .bits = 0x00000000},
      {.lines = {","}, .bits = 0x3F800000},
      {.lines = {"/"}, .bits = 0x3F800000},
      {.lines = {" , 7"}, .bits = 0x3F800000},
      {.lines = {"2*4"}, .bits = 0x40800000},
      {.lines = {"2*"}, .bits = 0x3F800000},  // two null values
      {.lines = {std::string(99, '0') + "2"}, .bits = 0x40000000},
      {.lines = {std::string(100, '0') + "2"}, .error = F6103},
      {.lines = {"0*4"}, .error = F6502},
      {.lines = {"-1*4"}, .error = F6502},
      {.lines = {"1.5*4"}, .error = F6101},
      {.lines = {"*4"}, .error = F6101},
      {.lines = {"99999999999*4"}, .error = F6100},
      {.lines = {"2*3*4"}, .error = F6503},
      {.lines = {"'4'"}, .error = F6504},
      {.lines = {"'4"}, .error = F6504},
      {.lines = {"(1,2)"}, .error = F6504},
      {.lines = {"2*'a'"}, .error = F6504},
      {.lines = {"x"}, .error = F6103},
      {.lines = {"1e"}, .error = F6103},
      {.lines = {"..5"}, .error = F6102},
      {.lines = {"1e999999999"}, .error = F6104},
      {.lines = {}, .error = F6501},
      {.lines = {"", "  "}, .error = F6501},
      {.lines = {"\x1a"}, .error = F6501},
      {.lines = {"3.5\x1a"}, .error = F6501},
  };
  for (const auto& [build, profile] : kBuilds) {
    for (const auto& [arrangement, terminals] : kConsoles) {
      for (const ListRow& row : rows) {
        // A row may have no lines, and front() on an empty vector is undefined, hence the check.
        // The cut to 20 characters keeps the rows with 100 digits readable.
        SCOPED_TRACE(::testing::Message()
                     << build << ", " << arrangement << ", first line «"
                     << (row.lines.empty() ? "" : row.lines.front().substr(0, 20)) << "»");
        ScriptedHost host(row.lines, terminals);
        Console console(profile, host);
        // Starting from a value other than zero makes an untouched variable distinguishable from
        // one that was set to 0.
        f32 x = 1.0f;
        f32* vars[] = {&x};
        const common::i32 error = fatal_number([&] { console.read_list(vars, here("t")); });
        EXPECT_EQ(error, row.error);
        if (row.error == 0) {
          // Bits are compared because the row "-0" must store a zero without its sign, and -0.0f
          // would equal 0.0f as a value.
          EXPECT_EQ(bits(x), row.bits);
        }
      }
    }
  }
}

TEST(ListRead, SeveralReals) {
  struct Row {
    std::vector<std::string> lines;
    std::array<f32, 3> values;
  };
  // Here -1 marks an item that was passed over: "1,,3" leaves the second, and "1/" ends the read
  // and leaves the last two. A repeat count fills several items, so "2*5 7" gives 5, 5, 7, and
  // "4*8" drops its fourth 8. A read that still lacks values goes on to further lines.
  const Row rows[] = {
      {{"1 , 2", "3"}, {1, 2, 3}}, {{"1,,3"}, {1, -1, 3}},           {{"1/"}, {1, -1, -1}},
      {{"2*5 7"}, {5, 5, 7}},      {{"1", "", "2", "3"}, {1, 2, 3}}, {{"4*8"}, {8, 8, 8}},
      {{",2/"}, {-1, 2, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front());
    ScriptedHost host(row.lines);
    Console console(demo::kWabrin.console, host);
    std::array<f32, 3> x{-1, -1, -1};
    // The pointers refer to the elements of x, so the whole array can be compared in one step
    // afterwards.
    f32* vars[] = {&x[0], &x[1], &x[2]};
    console.read_list(vars, here("t"));
    EXPECT_EQ(x, row.values);
  }
}

TEST(ListRead, FinishingAReadNeverReachesIntoTheNextAnswer) {
  struct Row {
    const char* name;
    std::string first;
    Terminals terminals;
  };
  const Row rows[] = {
      {"rest of the line ignored", "3.5 7 9", kPiped},
      {"rest of the line ignored at a terminal", "3.5 7 9", kTerminal},
      // Past 132 characters from a pipe the line is read whole, so the
      // value is neither cut (3.0) nor lost to the next line.
      {"value after 130 blanks", std::string(130, ' ') + "3.5", kPiped},
      {"value after 10000 blanks", std::string(10000, ' ') + "3.5", kPiped},
      {"value before a two-megabyte tail", "3.5" + std::string(2 << 20, ' '), kPiped},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The second line is the next answer. It must still be whole once the first read is done.
    ScriptedHost host({row.first, "8"}, row.terminals);
    Console console(demo::kWabrin.console, host);
    f32 x = 0;
    f32* vars[] = {&x};
    console.read_list(vars, here("t"));
    EXPECT_EQ(x, 3.5f);
    // The second read has to give 8. Getting 7 would mean that the rest of "3.5 7 9" had been
    // kept, and an end-of-file error that the first read had taken both lines.
    console.read_list(vars, here("t"));
    EXPECT_EQ(x, 8.0f);
  }
}

TEST(ListRead, OverlongLinesAreRefusedNotCut) {
  struct Row {
    const char* name;
    std::string line;
    Terminals terminals;
    common::i32 error;
  };
  // A terminal line holds 132 bytes with its CR LF, so 131 characters make 133 and are one too
  // many. The million-digit text fails differently by source: at a terminal the line limit is met
  // first, while from a pipe the line is accepted and the value is refused.
  const Row rows[] = {
      // 130 blanks and «3.5» with CR LF is 135 bytes: more than a terminal line holds.
      {"terminal line past 132", std::string(130, ' ') + "3.5", kTerminal, F6407},
      {"terminal line of 131 characters", std::string(130, ' ') + "5", kTerminal, F6407},
      {"value beyond what a pipe line can hold", std::string(2 << 20, ' ') + "3.5", kPiped, F6407},
      // A million digits: too long a value from a pipe, too long a line at a terminal.
      {"million-digit value from a pipe", "1" + std::string(1'000'000, '0'), kPiped, F6103},
      {"million-digit value at a terminal", "1" + std::string(1'000'000, '0'), kTerminal, F6407},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedHost host({row.line}, row.terminals);
    Console console(demo::kWabrin.console, host);
    f32 x = 0;
    f32* vars[] = {&x};
    EXPECT_EQ(fatal_number([&] { console.read_list(vars, here("t")); }), row.error);
  }
  // 130 characters and CR LF fill a terminal line exactly.
  ScriptedHost host({std::string(127, ' ') + "3.5"}, kTerminal);
  // This is the largest accepted case, so it shows that the refusals above start right after the
  // limit and not before it.
  Console console(demo::kWabrin.console, host);
  f32 x = 0;
  f32* vars[] = {&x};
  console.read_list(vars, here("t"));
  EXPECT_EQ(x, 3.5f);
}

TEST(ListRead, BuildsDifferInTrailingNuls) {
  // wabrin drops the NULs at the end of the line and reads 2.5. wabrin1 keeps them, so they become
  // part of the value and make it an invalid number.
  for (const auto& [build, profile, error] :
       {std::tuple{"wabrin", demo::kWabrin.console, 0},
        std::tuple{"wabrin1", demo::kWabrin1.console, F6103}}) {
    SCOPED_TRACE(build);
    ScriptedHost host;
    // The length is needed to keep the two NULs, and feed adds no line end, so they really are the
    // last bytes of the input.
    host.feed(std::string("2.5\0\0", 5));
    Console console(profile, host);
    f32 x = 0;
    f32* vars[] = {&x};
    EXPECT_EQ(fatal_number([&] { console.read_list(vars, here("t")); }), error);
    if (error == 0) {
      EXPECT_EQ(x, 2.5f);
    }
  }
}

TEST(ListRead, ReadFailureAndEndWithoutLineEnd) {
  ScriptedHost failing({"1"});
  failing.fail_next_read();
  Console console(demo::kWabrin.console, failing);
  f32 x = 0;
  f32* vars[] = {&x};
  // A failed read has its own number, F6500, although a line was waiting; it must not be reported
  // as the end of the input, F6501.
  EXPECT_EQ(fatal_number([&] { console.read_list(vars, here("t")); }), F6500);

  for (const auto& [build, profile] : kBuilds) {
    SCOPED_TRACE(build);
    ScriptedHost host;
    // Fed without a line end, this text still counts as a full line. The end of the input shows
    // only at the second read.
    host.feed("4.25");
    Console c(profile, host);
    c.read_list(vars, here("t"));
    EXPECT_EQ(x, 4.25f);
    EXPECT_EQ(fatal_number([&] { c.read_list(vars, here("t")); }), F6501);
  }
}

// ---- Formatted reads --------------------------------------------------

struct RealRow {
  std::string line;
  std::array<f32, 4> values{};
  common::i32 error = 0;
};

TEST(FormattedRead, RealFields5F13_6) {
  // A field has 6 implied decimals unless it contains a point, so 5 becomes 5 × 10^-6. Blanks
  // inside a field are dropped: "1 5" is 15 × 10^-6 = 1.5e-5. A leading 0 is dropped too, so "0-5"
  // becomes -5 and gives -5e-6, not zero with an exponent. A comma ends a field early. In the long
  // number the first 13 digits give 1234567.890123 and the remaining 456 give 4.56e-4.
  const RealRow rows[] = {
      {.line = "1.5,2.5", .values = {1.5f, 2.5f, 0, 0}},
      {.line = "5", .values = {5e-6f, 0, 0, 0}},
      {.line = "   -2.5e1", .values = {-25.0f, 0, 0, 0}},
      {.line = "1.5D2", .values = {150.0f, 0, 0, 0}},
      {.line = "1.5+2", .values = {150.0f, 0, 0, 0}},
      {.line = "0 10 -1 1", .values = {1e-16f, 0, 0, 0}},
      {.line = ",5", .values = {0, 5e-6f, 0, 0}},
      {.line = "1 5", .values = {1.5e-5f, 0, 0, 0}},
      {.line = "0-5", .values = {-5e-6f, 0, 0, 0}},
      {.line = "", .values = {0, 0, 0, 0}},
      {.line = "          1.5          2.5", .values = {1.5f, 2.5f, 0, 0}},
      // 13 characters per field: the rest of a long number is the next field.
      {.line = "1234567890123456", .values = {1234567.890123f, 4.56e-4f, 0, 0}},
      {.line = "0,-1,6.5,0.5,99", .values = {0, -1e-6f, 6.5f, 0.5f}},
      {.line = "1.5x", .error = F6103},
      {.line = "1..5", .error = F6103},
      {.line = "..5", .error = F6102},
      // With 6 implied decimals «9e38» would be 9e32: the point makes it 9e38.
      {.line = "9.e38", .error = F6104},
      {.line = "\x1a", .error = F6501},
  };
  // There are five fields for four variables, so the format is never used up; the read stops when
  // the variables are filled.
  const FormatItem format[] = {RealField{.repeat = 5, .width = 13, .decimals = 6}};
  for (const auto& [build, profile] : kBuilds) {
    for (const auto& [arrangement, terminals] : kConsoles) {
      for (const RealRow& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << build << ", " << arrangement << ", «" << row.line << "»");
        // The 7 is a second line that must stay unread. It would be consumed if the read looked
        // for more values after a short first line.
        ScriptedHost host({row.line, "7"}, terminals);
        Console console(profile, host);
        // Starting at 9 proves that fields past the end of the line are stored as 0 and not merely
        // skipped.
        std::array<f32, 4> x{9, 9, 9, 9};
        const Target vars[] = {&x[0], &x[1], &x[2], &x[3]};
        EXPECT_EQ(fatal_number([&] { console.read_formatted(format, vars, here("t")); }),
                  row.error);
        // After a failure neither the variables nor the rest of the input have an expected state
        // here.
        if (row.error != 0) continue;
        EXPECT_EQ(x, row.values);
        // Fewer values than fields never takes another line.
        EXPECT_EQ(host.unread(), terminals.input ? "7\r\n" : "7\n");
      }
    }
  }
}

TEST(FormattedRead, CharacterFields) {
  struct Row {
    const char* name;
    // An empty initializer gives no width, and the field then takes as many characters as the
    // variable has.
    CharField field;
    std::size_t length;
    std::string line;
    std::string value;
  };
  // A field wider than its variable keeps the rightmost characters. With width 20 and length 16
  // the first 4 are lost, so the alphabet gives e to t. A short line is filled with blanks to the
  // field width before that cut, which is why "abcdef" ends up as "ef" and 14 blanks.
  const Row rows[] = {
      {"A16 short", {16}, 16, "Time", "Time            "},
      {"A16 long", {16}, 16, "Twenty characters!!!", "Twenty character"},
      {"A16 empty", {16}, 16, "", std::string(16, ' ')},
      {"A as long as the variable", {}, 24, "Sine wave", "Sine wave" + std::string(15, ' ')},
      {"A1 empty gives a blank", {1}, 1, "", " "},
      {"A of length 1", {}, 1, "yes", "y"},
      {"as typed", {}, 8, "a\tB c", "a\tB c   "},
      {"stops at CR", {}, 8, "ab\rcd", "ab      "},
      {"wider than the variable", {20}, 16, "abcdefghijklmnopqrstuvwxyz", "efghijklmnopqrst"},
      {"wider, short line", {20}, 16, "abcdef", "ef" + std::string(14, ' ')},
  };
  for (const auto& [arrangement, terminals] : kConsoles) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << arrangement << ", " << row.name);
      ScriptedHost host({row.line}, terminals);
      Console console(demo::kWabrin.console, host);
      // The filler Y would show through wherever the read failed to store a character or a padding
      // blank.
      std::string var(row.length, 'Y');
      const FormatItem format[] = {row.field};
      // The span covers the string's own characters: the read writes in place and can't change the
      // length, which also sets the width of a field without one.
      const Target vars[] = {std::span<char>(var)};
      console.read_formatted(format, vars, here("t"));
      EXPECT_EQ(var, row.value);
      // The line is used up even when the field takes only part of it, as with the 20 characters
      // read into A16.
      EXPECT_EQ(host.unread(), "");
    }
  }
}

TEST(FormattedRead, RecordEndsAndLiterals) {
  ScriptedHost host({"skipped", "taken", "next"});
  Console console(demo::kWabrin.console, host);
  std::string var(5, ' ');
  const Target vars[] = {std::span<char>(var)};
  // A record end in front of the field gives up the current line, so the value comes from the
  // second one.
  const FormatItem skip_then_take[] = {RecordEnd{}, CharField{}};
  console.read_formatted(skip_then_take, vars, here("t"));
  EXPECT_EQ(var, "taken");
  // A read with no fields still takes its line.
  console.read_formatted({}, {}, here("t"));
  // Nothing is left because the read with neither format nor variables took the line "next".
  EXPECT_EQ(host.unread(), "");

  ScriptedHost literal({"abc"});
  Console c(demo::kWabrin.console, literal);
  // A literal has no meaning in an input format here: the read ends with F6509 before a character
  // field could make use of "abc".
  const FormatItem bad[] = {Literal{"X"}, CharField{}};
  EXPECT_EQ(fatal_number([&] { c.read_formatted(bad, vars, here("t")); }), F6509);
}

// ---- The fatal ending --------------------------------------------------

TEST(FatalEnding, ReportFromTheReadingStatementThenTheOpenLineEnds) {
  for (const auto& [arrangement, terminals] : kConsoles) {
    SCOPED_TRACE(arrangement);
    ScriptedHost host({"x"}, terminals);
    Console console(demo::kWabrin.console, host);
    console.write_line(" Input Xmin, Xmax, Ymin, Ymax");
    f32 x = 0;
    f32* vars[] = {&x};
    // The report names the line of the read_list call, two below this one. Inserting or removing a
    // line between them breaks the expected text, so keep the distance or change the 2.
    const common::i32 line = __LINE__ + 2;
    try {
      console.read_list(vars, here("vorne"));
      FAIL() << "the read returned";
    } catch (const common::FatalError& e) {
      EXPECT_EQ(console.end_with(e), 1);
    }
    // At a terminal the prompt's line is ended before the answer is taken. From a pipe it stays
    // open during the read.
    const std::string crlf_before_answer = terminals.input ? "\\r\\n" : "";
    // The order matters as much as the text: the whole report goes to the error stream first,
    // starting with a line end of its own, and the line end on the output comes last.
    EXPECT_EQ(host.transcript(), "out|Input Xmin, Xmax, Ymin, Ymax" + crlf_before_answer + "\n" +
                                     (terminals.input ? "in|x\\r\\n\n" : "in|x\\n\n") +
                                     "err|\\r\\n\n"
                                     "err|vorne(" +
                                     std::to_string(line) +
                                     ") : run-time error F6103: READ(CON)\\r\\n\n"
                                     "err|- invalid number\\r\\n\n"
                                     "out|\\r\\n\n");
    EXPECT_EQ(host.output().back(), '\n');
    EXPECT_FALSE(console.line_open());
  }
}

TEST(FatalEnding, NoOpenLineNothingMoreOnOutput) {
  ScriptedHost host;
  Console console(demo::kWabrin.console, host);
  f32 x = 0;
  f32* vars[] = {&x};
  try {
    // There is no input at all, so this throws F6501. If it returned instead, the report would be
    // missing and the comparison of the error text would fail.
    console.read_list(vars, here("wabrin"));
  } catch (const common::FatalError& e) {
    EXPECT_EQ(console.end_with(e), 1);
  }
  // No record was written, so there is no open line to end and the output must stay empty.
  EXPECT_EQ(host.output(), "");
  // Masking the line number keeps this test independent of where the read stands in the source.
  EXPECT_EQ(test_support::mask_report_lines(host.error()),
            "\r\nwabrin(#) : run-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
}

// ---- The pause ---------------------------------------------------------

struct PauseRow {
  const char* name;
  std::vector<std::string> lines;
  // The argument list of each command run, in order. An empty outer list means that the answer ran
  // nothing.
  std::vector<std::vector<std::string>> commands;
  // When empty, COMSPEC is not set for the row, and the command is expected to go to /bin/sh with
  // -c. A named interpreter is called with /c instead.
  std::string comspec = "";
};

TEST(Pause, AnswersAndCommands) {
  // 126 characters: with CR LF from a terminal, the 128 bytes of the line.
  const std::string long_command = "echo " + std::string(121, 'x');
  // Blanks and tabs are removed from the end of an answer but not from its start. An answer with
  // at most one character left runs nothing, so "y   " becomes "y" and just continues, while "dir"
  // runs. An answer that is too long or contains a NUL is refused as a whole; no shortened command
  // is run.
  const PauseRow rows[] = {
      {"empty line", {""}, {}},
      {"blanks and tabs", {"   \t "}, {}},
      {"one character", {"q"}, {}},
      {"one character and blanks", {"y   "}, {}},
      {"command", {"dir"}, {{"/bin/sh", "-c", "dir"}}},
      {"trailing blanks removed", {"ls -l \t "}, {{"/bin/sh", "-c", "ls -l"}}},
      {"leading blanks kept", {"  ls"}, {{"/bin/sh", "-c", "  ls"}}},
      {"shell characters are the interpreter's", {"a;b|c$(d)"}, {{"/bin/sh", "-c", "a;b|c$(d)"}}},
      {"with COMSPEC", {"dir"}, {{"C:\\COMMAND.COM", "/c", "dir"}}, "C:\\COMMAND.COM"},
      {"longest answer", {long_command}, {{"/bin/sh", "-c", long_command}}},
      {"overlong answer not run", {"echo " + std::string(200, 'y')}, {}},
      {"NUL in a command not run", {std::string("ab\0cd", 5)}, {}},
  };
  for (const auto& [arrangement, terminals] : kConsoles) {
    for (const PauseRow& row : rows) {
      SCOPED_TRACE(::testing::Message() << arrangement << ", " << row.name);
      ScriptedHost host(row.lines, terminals);
      host.feed_line("3.5");  // the next answer, which the pause must leave alone
      if (!row.comspec.empty()) host.set_environment("COMSPEC", row.comspec);
      Console console(demo::kWabrin.console, host);
      console.pause(" ");
      EXPECT_EQ(host.commands(), row.commands);
      if (!row.commands.empty()) {
        // Text written before the pause has to be out before the command starts, or the command's
        // own output could appear ahead of it.
        EXPECT_TRUE(host.flushed_before_last_command());
      }
      f32 x = 0;
      f32* vars[] = {&x};
      // Whatever the pause did with its answer, it must have used exactly one line, so this read
      // finds 3.5.
      console.read_list(vars, here("t"));
      EXPECT_EQ(x, 3.5f);
    }
  }
}

TEST(Pause, EndOfInputRunsNothingAndReturns) {
  for (const auto& [arrangement, terminals] : kConsoles) {
    SCOPED_TRACE(arrangement);
    ScriptedHost host({}, terminals);
    Console console(demo::kWabrin.console, host);
    // Unlike a read, which ends with F6501 at this point, a pause takes the end of the input as
    // leave to continue.
    console.pause(" ");
    EXPECT_TRUE(host.commands().empty());
    // The blank is printed as it stands: a pause message has no carriage control character, in
    // contrast to a record.
    EXPECT_EQ(host.output(), " \r\n");
    EXPECT_EQ(host.error(), "");
  }
}

TEST(Pause, MessagesAndTheLineOpenFlag) {
  // Three empty answers, one for each pause below.
  ScriptedHost host({"", "", ""});
  host.set_environment("COMSPEC", "");
  Console console(demo::kWabrin.console, host);
  console.pause(" ");
  EXPECT_FALSE(console.line_open());
  console.write_line(" PROMPT");
  // Without a message the built-in text is shown. PROMPT left its line open, so a CR LF is written
  // before that text.
  console.pause(std::nullopt);
  EXPECT_TRUE(console.line_open());  // the pause leaves the flag as it was
  // An empty message is not the same as none: it prints an empty line. The flag is still set from
  // PROMPT, so a CR LF comes first here too, and together they make the last two line ends.
  console.pause("");
  EXPECT_EQ(host.output(),
            " \r\n"
            "PROMPT\r\n"
            "Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
            "\r\n"
            "\r\n");
}

TEST(Pause, OverlongAnswerIsConsumedAndRefusedWithAMessage) {
  // The first answer is far longer than the line can hold. Its unread rest must be thrown away, or
  // the second pause would take part of it for a command.
  ScriptedHost host({"echo " + std::string(5000, 'z'), "dir"});
  Console console(demo::kWabrin.console, host);
  console.pause(" ");
  EXPECT_TRUE(host.commands().empty());
  EXPECT_EQ(host.error(), "pause: answer longer than 127 characters, not run\r\n");
  console.pause(" ");
  // This check has to stop the test, since the next line indexes the list and would be out of
  // range if nothing had run.
  ASSERT_EQ(host.commands().size(), 1u);
  EXPECT_EQ(host.commands()[0].back(), "dir");
}

TEST(Pause, TheLimitIsStatedInTheCharactersTyped) {
  // 128 bytes with the line end: a terminal's CR LF leaves 126 characters,
  // a pipe's LF 127. The refusal names the limit the user ran into.
  struct Row {
    const char* name;
    Terminals terminals;
    // Counts the whole answer including the five characters of "echo ", so it must be at least 5
    // or the unsigned subtraction below would wrap around.
    std::size_t typed;
    const char* line_end;  // nullptr: the console's own for the arrangement
    const char* refusal;   // nullptr: the answer runs
  };
  const char* const k126 = "pause: answer longer than 126 characters, not run\r\n";
  const char* const k127 = "pause: answer longer than 127 characters, not run\r\n";
  // The room for text is 128 minus the line end: 128 - 2 = 126 with CR LF, 128 - 1 = 127 with LF,
  // and all 128 without one. It depends on the line end actually received, so a pipe that delivers
  // CR LF gets the limit of 126.
  const Row rows[] = {
      {"terminal, fits", kTerminal, 126, nullptr, nullptr},
      {"terminal, one more", kTerminal, 127, nullptr, k126},
      {"pipe, fits", kPiped, 127, nullptr, nullptr},
      {"pipe, one more", kPiped, 128, nullptr, k127},
      {"pipe with CR LF, fits", kPiped, 126, "\r\n", nullptr},
      {"pipe with CR LF, one more", kPiped, 127, "\r\n", k126},
      // The last line, without a line end: 128 characters fit.
      {"pipe, last line", kPiped, 128, "", nullptr},
      {"pipe, longer last line", kPiped, 129, "",
       "pause: answer longer than 128 characters, not run\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string answer = "echo " + std::string(row.typed - 5, 'z');
    ScriptedHost host({}, row.terminals);
    // feed passes the bytes on exactly as given, which allows a line end that the arrangement
    // would not use. feed_line adds the usual one.
    if (row.line_end != nullptr) {
      host.feed(answer + row.line_end);
    } else {
      host.feed_line(answer);
    }
    // The null test comes first because the second operand dereferences the pointer. With an empty
    // line end nothing may follow, since "dir" would then join the answer and lengthen it.
    if (row.line_end == nullptr || *row.line_end != '\0') host.feed_line("dir");
    Console console(demo::kWabrin.console, host);
    console.pause(" ");
    if (row.refusal == nullptr) {
      EXPECT_EQ(host.error(), "");
      // Exactly one command shows that the queued "dir" was not run by the same pause.
      ASSERT_EQ(host.commands().size(), 1u);
      EXPECT_EQ(host.commands()[0].back(), answer);
    } else {
      EXPECT_EQ(host.error(), row.refusal);
      EXPECT_TRUE(host.commands().empty());
    }
  }
}

// ---- The transcript helper itself --------------------------------------

TEST(ScriptedHostTranscript, EscapesAndMasks) {
  // The explicit length of 8 keeps the NUL in the middle. Characters without a short escape become
  // three octal digits: 0x1a is 032 and 0xff is 377.
  EXPECT_EQ(test_support::c_escape(std::string("a\r\n\t\\\0\x1a\xff", 8)),
            "a\\r\\n\\t\\\\\\000\\032\\377");
  // Only the number in the parentheses is replaced. The text before it and the error number F6103
  // must come through unchanged.
  EXPECT_EQ(test_support::mask_report_lines("x\r\nvorne(123) : run-time error F6103"),
            "x\r\nvorne(#) : run-time error F6103");
}

}  // namespace
}  // namespace console
