/*
 * Plays typed answers into PLOTXY and checks what the dialogue makes of them: the scale record,
 * the text exchanged, or the error that ends it. The answers must come in the order of the
 * questions: own scales or not, then for Y the four ends and the two ticks, then X label, Y label,
 * title and the empty line for the pause. A script that is too short ends in an input error, and
 * one that is too long leaves unread lines, so the scripts also pin how many reads take place.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/unit/vorne_fixture.h"

namespace vorne {
namespace {

using testing_support::Rig;
using testing_support::Sine;

// The rows fill this by position, so the order of the fields matters. IFXL and IFYT are missing
// because they are the same in each case.
struct Fields {
  i32 IFXR, IFYB, IXTICK, IYTICK;
  f32 XMIN, XMAX, YMIN, YMAX, XTICK, YTICK;
};

// Compares the floats exactly, so the expected values must be written as the nearest f32, like
// -0.01f.
void expect_fields(const PLTSTA& s, const Fields& f) {
  EXPECT_EQ(s.IFXL, 64);
  EXPECT_EQ(s.IFYT, 16);
  EXPECT_EQ(s.IFXR, f.IFXR);
  EXPECT_EQ(s.IFYB, f.IFYB);
  EXPECT_EQ(s.IXTICK, f.IXTICK);
  EXPECT_EQ(s.IYTICK, f.IYTICK);
  EXPECT_EQ(s.XMIN, f.XMIN);
  EXPECT_EQ(s.XMAX, f.XMAX);
  EXPECT_EQ(s.YMIN, f.YMIN);
  EXPECT_EQ(s.YMAX, f.YMAX);
  EXPECT_EQ(s.XTICK, f.XTICK);
  EXPECT_EQ(s.YTICK, f.YTICK);
}

const demo::Profile* const kBuilds[] = {&demo::kWabrin, &demo::kWabrin1};

// The tick steps in pixels can be checked by hand, with 543 pixels across and 151 down, fractions
// cut off. For 0 to 6.5 in steps of 0.5, X gives 543 / 6.5 * 0.5 = 41.77, so 41; for -1 to 1, Y
// gives 151 / 2 * 0.5 = 37.75, so 37. Mirrored ends with negative ticks still give positive steps,
// because the two signs cancel.
TEST(VorneDialogue, ScalesFromAnswersAndData) {
  struct Row {
    const char* what;
    std::vector<std::string> answers;
    f32 amplitude;
    i32 N;
    Fields fields;
  };
  const Row rows[] = {
      {.what = "amplitude 1, automatic",
       .answers = {"N", "", "", ""},
       .amplitude = 1,
       .N = 101,
       .fields = {607, 167, 41, 37, 0, 6.5f, -1, 1, 0.5f, 0.5f}},
      {.what = "amplitude 0: a vanishing Y span",
       .answers = {"n", "", "", ""},
       .amplitude = 0,
       .N = 101,
       .fields = {607, 167, 41, 37, 0, 6.5f, -0.01f, 0.01f, 0.5f, 0.005f}},
      {.what = "amplitude -3, automatic",
       .answers = {"No", "", "", ""},
       .amplitude = -3,
       .N = 101,
       .fields = {607, 167, 41, 11, 0, 6.5f, -3.5f, 3, 0.5f, 0.5f}},
      {.what = "one point: both spans vanish",
       .answers = {"N", "", "", ""},
       .amplitude = 1,
       .N = 1,
       .fields = {607, 167, 135, 37, -0.01f, 0.01f, -0.01f, 0.01f, 0.005f, 0.005f}},
      {.what = "own scales 0 10 0 100, ticks 1 and 10",
       .answers = {"Y", "0.,10.,0.,100.", "1.,10.", "", "", ""},
       .amplitude = 1,
       .N = 101,
       .fields = {607, 167, 54, 15, 0, 10, 0, 100, 1, 10}},
      {.what = "own scales without decimal points have 6 implied decimals",
       .answers = {"yes", "0,10,0,100", "1.,10.", "", "", ""},
       .amplitude = 1,
       .N = 101,
       // 543 / 0.00001 pixels per unit; 0.00001 is not exact in binary.
       .fields = {607, 167, 54300001, 15100000, 0, 0.00001f, 0, 0.0001f, 1, 10}},
      {.what = "ends where the mapping rounds short: 0 to 4.1 and 0 to 4.7",
       .answers = {"Y", "0.,4.1,0.,4.7", "1.,1.", "", "", ""},
       .amplitude = 1,
       .N = 101,
       .fields = {606, 166, 132, 32, 0, 4.1f, 0, 4.7f, 1, 1}},
      {.what = "ticks whose pixel step does not fit 32 bits: held, not reported",
       .answers = {"Y", "0.,1.,0.,1.", "-1.e38,1.e38", "", "", ""},
       .amplitude = 1,
       .N = 101,
       // The first tick's position is held at -2^30 (and 2^30), less the left end.
       .fields = {607, 167, -1073741888, 1073741808, 0, 1, 0, 1, -1.0e38f, 1.0e38f}},
      {.what = "reversed typed ends give a mirrored axis",
       .answers = {"Y", "10.,0.,1.,-1.", "-1.,-.5", "", "", ""},
       .amplitude = 1,
       .N = 101,
       .fields = {607, 167, 54, 37, 10, 0, 1, -1, -1, -0.5f}},
  };
  for (const demo::Profile* build : kBuilds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << build->module << ": " << row.what);
      Rig rig(*build, row.answers);
      rig.host.feed_line("");  // the pause
      const Sine data(row.amplitude);
      rig.plot.PLOTXY(data.X, data.Y, row.N);
      expect_fields(rig.plot.state(), row.fields);
      // Nothing left over means that each scripted answer was asked for. A question too many would
      // already have thrown at the end of the input.
      EXPECT_EQ(rig.host.unread(), "");
    }
  }
}

// The builds differ just in their opening lines; from the scales question on, the exchange must be
// the same.
TEST(VorneDialogue, TranscriptOfOneGraph) {
  // Input and output on the terminal share the line-open flag, so a read
  // ends the prompt's line itself and no empty line shows before a prompt.
  struct Row {
    const demo::Profile* build;
    const char* expected;
  };
  // Each transcript entry ends in a real newline, while the carriage return and line feed of the
  // dialogue appear as visible backslash text, hence the doubled backslashes.
  const Row rows[] = {
      {&demo::kWabrin,
       "out|\\r\\n\n"
       "out|VORNE X-Y PLOTTING PACKAGE, WABRIN PROJECT 2026\\r\\n\n"
       "out|FREE TO COPY, SHARE AND CHANGE; NO WARRANTY\\r\\n\n"
       "out|\\r\\n\n"
       "out|Do you wish to set your own scales? <Y/N>\\r\\n\n"
       "in|Y\\r\\n\n"
       "out|Input Xmin, Xmax, Ymin, Ymax\\r\\n\n"
       "in|0.,8.,-1.,1.\\r\\n\n"
       "out|Xtick, Ytick\\r\\n\n"
       "in|2.,.5\\r\\n\n"
       "out|X LABEL IS = \\r\\n\n"
       "in|Time\\r\\n\n"
       "out|Y LABEL IS =\\r\\n\n"
       "in|Amplitude\\r\\n\n"
       "out|TITLE OF GRAPH\\r\\n\n"
       "in|Sine wave\\r\\n\n"
       "out| \\r\\n\n"
       "in|\\r\\n\n"},
      {&demo::kWabrin1,
       "out|NEW GRAPH\\r\\n\n"
       "out|ENTER COMMAND\\r\\n\n"
       "out|Do you wish to set your own scales? <Y/N>\\r\\n\n"
       "in|Y\\r\\n\n"
       "out|Input Xmin, Xmax, Ymin, Ymax\\r\\n\n"
       "in|0.,8.,-1.,1.\\r\\n\n"
       "out|Xtick, Ytick\\r\\n\n"
       "in|2.,.5\\r\\n\n"
       "out|X LABEL IS = \\r\\n\n"
       "in|Time\\r\\n\n"
       "out|Y LABEL IS =\\r\\n\n"
       "in|Amplitude\\r\\n\n"
       "out|TITLE OF GRAPH\\r\\n\n"
       "in|Sine wave\\r\\n\n"
       "out| \\r\\n\n"
       "in|\\r\\n\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.build->module);
    // Assembled by hand instead of through Rig, since the host must be told that both input and
    // output are terminals. Each object is given ones built before it, so the order of these
    // declarations matters.
    test_support::ScriptedHost host(
        {"Y", "0.,8.,-1.,1.", "2.,.5", "Time", "Amplitude", "Sine wave", ""},
        test_support::Terminals{.input = true, .output = true});
    console::Console console(row.build->console, host);
    test_support::RecordingBios bios;
    video::Video video(bios);
    kavrin::Kavrin kavrin(row.build->number, video);
    Vorne plot(row.build->plot, console, video, kavrin);
    const Sine data(1.0f);
    plot.PLOTXY(data.X, data.Y, 101);
    EXPECT_EQ(host.transcript(), row.expected);
  }
}

TEST(VorneDialogue, OwnScalesQuestionRepeatsUntilAnswered) {
  // A blank first character, another letter, a digit or an empty line asks
  // again; only the first character counts, and case only for N and Y.
  Rig rig(demo::kWabrin, {" N", "", "x", "7", "Maybe", "nope", "", "", ""});
  rig.host.feed_line("");
  const Sine data(1.0f);
  rig.plot.PLOTXY(data.X, data.Y, 101);
  const std::string& out = rig.host.output();
  std::size_t asked = 0;
  // Stepping on by one after a match keeps find from returning the same place forever.
  for (std::size_t at = 0; (at = out.find("own scales?", at)) != std::string::npos; ++at) ++asked;
  EXPECT_EQ(asked, 6u);
  // The answer is stored as typed, not raised to a capital.
  EXPECT_EQ(rig.plot.state().ANS, 'n');
  EXPECT_EQ(rig.plot.state().XMAX, 6.5f);
}

// The first answer has equal X ends, the second equal Y ends. Either one brings back the question
// for all four numbers, and the ticks are asked for only once the ends differ. With 0 to 8 and a
// tick of 2, the step is 543 / 8 * 2 = 135.75, cut to 135.
TEST(VorneDialogue, EqualTypedEndsAreAskedForAgain) {
  Rig rig(demo::kWabrin,
          {"Y", "1.,1.,0.,1.", "0.,1.,-2.,-2.", "0.,8.,-1.,1.", "2.,.5", "", "", ""});
  rig.host.feed_line("");
  const Sine data(1.0f);
  rig.plot.PLOTXY(data.X, data.Y, 101);
  const std::string& out = rig.host.output();
  std::size_t asked = 0;
  for (std::size_t at = 0; (at = out.find("Input Xmin", at)) != std::string::npos; ++at) ++asked;
  EXPECT_EQ(asked, 3u);
  EXPECT_EQ(rig.plot.state().XMAX, 8.0f);
  EXPECT_EQ(rig.plot.state().IXTICK, 135);
  EXPECT_EQ(rig.host.unread(), "");
}

// Overlong text loses its end and an empty answer becomes all blanks. The 20-character label stops
// at P, its 16th letter; the 30-character title keeps 24 in one build and 16 in the other.
TEST(VorneDialogue, LabelsAreCutAndPaddedToTheirFields) {
  struct Row {
    const demo::Profile* build;
    const char* title;
    i32 ltitle;  // wabrin1 has no LTITLE: it writes the title LABLEN long
  };
  const std::string long_label = "ABCDEFGHIJKLMNOPQRST";            // 20 characters
  const std::string long_title = "abcdefghijklmnopqrstuvwxyz0123";  // 30
  for (const Row& row : {Row{&demo::kWabrin, "abcdefghijklmnopqrstuvwx", 24},
                         Row{&demo::kWabrin1, "abcdefghijklmnop", 0}}) {
    SCOPED_TRACE(row.build->module);
    // The last empty answer is the pause here, so no feed_line follows.
    Rig rig(*row.build, {"N", long_label, "", long_title, ""});
    const Sine data(1.0f);
    rig.plot.PLOTXY(data.X, data.Y, 101);
    const PLTSTA& s = rig.plot.state();
    EXPECT_EQ(std::string(s.XLABEL.begin(), s.XLABEL.end()), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::string(s.YLABEL.begin(), s.YLABEL.end()), std::string(16, ' '));
    const std::string title(row.title);
    // Checks only as many characters as the build's title has, and says nothing about the rest of
    // the field.
    EXPECT_EQ(std::string(s.TITLE.data(), title.size()), title);
    EXPECT_EQ(s.LABLEN, 16);
    EXPECT_EQ(s.LTITLE, row.ltitle);
  }
}

TEST(VorneDialogue, UnreadableAnswersEndWithTheDialoguesModule) {
  struct Row {
    const char* what;
    std::vector<std::string> answers;
    i32 number;
  };
  // Two kinds of failure: a number that cannot be read or stored, and a script that stops one
  // answer short, so that the next question meets the end of the input. 1.e39 is well formed but
  // lies above the largest f32, about 3.4e38, and so has its own error number.
  const Row rows[] = {
      {"bad number in the four ends", {"Y", "1.5x"}, common::err::F6103},
      {"number beyond single precision", {"Y", "1.e39"}, common::err::F6104},
      {"bad tick", {"Y", "0.,1.,0.,1.", "1.5.2"}, common::err::F6103},
      {"end of input at the question", {}, common::err::F6501},
      {"end of input at the ends", {"Y"}, common::err::F6501},
      {"end of input at the ticks", {"Y", "0.,1.,0.,1."}, common::err::F6501},
      {"end of input at the X label", {"N"}, common::err::F6501},
      {"end of input at the Y label", {"N", "x"}, common::err::F6501},
      {"end of input at the title", {"N", "x", "y"}, common::err::F6501},
  };
  for (const demo::Profile* build : kBuilds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << build->module << ": " << row.what);
      Rig rig(*build, row.answers);
      const Sine data(1.0f);
      try {
        rig.plot.PLOTXY(data.X, data.Y, 101);
        // Reached only if no error was thrown; without it, a dialogue that accepts the bad answer
        // would pass unnoticed.
        ADD_FAILURE() << "PLOTXY returned";
      } catch (const common::FatalError& e) {
        EXPECT_EQ(e.number, row.number);
        EXPECT_EQ(e.statement, common::Statement::read);
        // Has to be an ASSERT, as the lines below read through the optional.
        ASSERT_TRUE(e.where.has_value());
        EXPECT_EQ(e.where->module, "vorne");
        // Any real line number will do, so that edits to the dialogue's source do not break the
        // test.
        EXPECT_GT(e.where->line, 0);
      }
      EXPECT_EQ(rig.bios.mode(), 0) << "nothing is drawn before the dialogue ends";
    }
  }
}

TEST(VorneDialogue, OnlyThePlottedDataAreScanned) {
  // Non-finite values cannot be enclosed by an axis: the scan passes over
  // them and the axes fit the finite data.
  Sine data(1.0f);
  // These three lie within the 101 points plotted, so the scan does meet them. The 1000 at index
  // 140 would stretch the Y axis if the scan ran past N.
  data.Y[10] = std::numeric_limits<f32>::infinity();
  data.Y[20] = -std::numeric_limits<f32>::infinity();
  data.X[30] = std::numeric_limits<f32>::quiet_NaN();
  data.Y[140] = 1000.0f;  // beyond N: never read
  Rig rig(demo::kWabrin, {"N", "", "", "", ""});
  rig.plot.PLOTXY(data.X, data.Y, 101);
  EXPECT_EQ(rig.plot.state().YMIN, -1.0f);
  EXPECT_EQ(rig.plot.state().YMAX, 1.0f);
  EXPECT_EQ(rig.plot.state().XMAX, 6.5f);
}

TEST(VorneDialogue, NoPointsWithAutomaticScalesStillGiveAnAxis) {
  // With N < 1 the scan leaves its start values; the axes then span them
  // instead of overflowing single precision.
  for (const demo::Profile* build : kBuilds) {
    SCOPED_TRACE(build->module);
    Rig rig(*build, {"N", "", "", "", ""});
    const Sine data(1.0f);
    rig.plot.PLOTXY(data.X, data.Y, 0);
    const PLTSTA& s = rig.plot.state();
    EXPECT_LT(s.XMIN, s.XMAX);
    EXPECT_LT(s.YMIN, s.YMAX);
    EXPECT_TRUE(std::isfinite(s.XMIN) && std::isfinite(s.XMAX));
    EXPECT_EQ(s.IFXR, 607);
    // The dialogue runs to its end and the graph is still opened, though there is no point to
    // draw.
    EXPECT_EQ(rig.bios.mode(), video::kModeGraphics);
  }
}

}  // namespace
}  // namespace vorne
