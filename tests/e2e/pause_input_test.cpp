// The pause's answer on the real streams. Standard input is shared with
// others: a command run at the pause reads the line after the answer that
// ran it, and whatever reads after the program (the shell that started it)
// finds the lines the program never took, on a pipe, from a file and at a
// terminal. An answer too long to run is refused in the characters typed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::Channel;

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// A command interpreter that reads one line of its standard input and logs
// its arguments and that line.
fs::path write_reader(const fs::path& dir) {
  const fs::path reader = dir / "reader.sh";
  write_file(reader,
             "#!/bin/sh\n"
             "IFS= read -r line\n"
             "printf '%s|%s\\n' \"$*\" \"$line\" >> \"${0%/*}/reader.log\"\n");
  fs::permissions(reader, fs::perms::owner_all);
  return reader;
}

// One cycle whose first pause runs READER, which reads FORCHILD; the second
// pause then reads the empty line after it, and the amplitude read meets
// the end of input.
constexpr std::string_view kAnswers = "1\nN\na\nb\nc\nREADER\nFORCHILD\n\n";

TEST(PauseInput, ACommandAtThePauseReadsItsOwnLine) {
  for (const char* program : {"wabrin", "wabrin1"}) {
    for (const bool from_file : {false, true}) {
      SCOPED_TRACE(std::string(program) + (from_file ? ", from a file" : ", on a pipe"));
      const ScratchDir dir(std::string(program) + (from_file ? "_file" : "_pipe"));
      test_support::Options options;
      options.env = {{"COMSPEC", write_reader(dir).string()}, {"WABRIN_DISPLAY", "none"}};
      test_support::Result r;
      if (from_file) {
        write_file(dir / "answers", kAnswers);
        options.input = test_support::Redirect::existing(dir / "answers");
        r = test_support::run(test_support::built_program(program), {}, options);
      } else {
        r = test_support::run(test_support::built_program(program), kAnswers, options);
      }
      EXPECT_EQ(r.status(), 1) << r.err;
      EXPECT_EQ(read_file(dir / "reader.log"), "/c READER|FORCHILD\n");
      // Both pauses were answered, and the next amplitude read found nothing.
      const std::size_t first = r.out.find("AMPLITUDE OF SINE WAVE");
      ASSERT_NE(first, std::string::npos) << r.out;
      EXPECT_NE(r.out.find("AMPLITUDE OF SINE WAVE", first + 1), std::string::npos) << r.out;
      EXPECT_NE(r.err.find("F6501"), std::string::npos) << r.err;
    }
  }
}

TEST(PauseInput, ACommandAtThePauseReadsItsOwnLineAtATerminal) {
  const ScratchDir dir("terminal");
  test_support::Options options;
  options.env = {{"COMSPEC", write_reader(dir).string()}, {"WABRIN_DISPLAY", "none"}};
  test_support::Process p(test_support::built_program("wabrin"), Channel::terminal, options);
  ASSERT_TRUE(p.started());
  for (const auto& [prompt, answer] :
       {std::pair{"SINE WAVE = \r\n", "1\n"}, std::pair{"<Y/N>\r\n", "N\n"},
        std::pair{"IS = \r\n", "a\n"}, std::pair{"IS =\r\n", "b\n"},
        std::pair{"OF GRAPH\r\n", "c\n"}}) {
    ASSERT_TRUE(p.wait_for(prompt)) << p.out();
    p.send(answer);
  }
  ASSERT_TRUE(p.wait_for("GRAPH\r\n \r\n")) << p.out();
  // Typed ahead together: the pause takes the first line, the command the second.
  p.send("READER\nFORCHILD\n");
  ASSERT_TRUE(p.wait_for("GRAPH\r\n \r\n \r\n")) << p.out();
  ASSERT_TRUE(test_support::eventually([&] { return fs::exists(dir / "reader.log"); }));
  EXPECT_EQ(read_file(dir / "reader.log"), "/c READER|FORCHILD\n");
  p.send("\n");
  ASSERT_TRUE(p.wait_for("AMPLITUDE OF SINE WAVE = \r\n", p.out().find("GRAPH"))) << p.out();
  p.send_end_of_input();
  EXPECT_EQ(p.wait_exit().status(), 1);
}

TEST(PauseInput, WhatTheProgramDidNotReadIsLeftForTheShell) {
  // Ctrl-Z at the amplitude ends the program (F6501); the shell reads on.
  const std::string answers = "1\nN\na\nb\nc\n\n\n\x1a\nREST OF THE INPUT\nlast\n";
  const std::string after = "read rest; printf 'rest=%s\\n' \"$rest\"";
  for (const char* program : {"wabrin", "wabrin1"}) {
    for (const bool from_file : {false, true}) {
      SCOPED_TRACE(std::string(program) + (from_file ? ", from a file" : ", on a pipe"));
      const ScratchDir dir(std::string(program) + "_rest");
      test_support::Options options;
      options.env = {{"WABRIN_DISPLAY", "none"}};
      test_support::Result r;
      if (from_file) {
        write_file(dir / "answers", answers);
        options.args = {"-c", "{ \"$0\"; " + after + "; } < \"$1\"",
                        test_support::built_program(program), (dir / "answers").string()};
        r = test_support::run("/bin/sh", {}, options);
      } else {
        options.args = {"-c", "\"$0\"; " + after, test_support::built_program(program)};
        r = test_support::run("/bin/sh", answers, options);
      }
      EXPECT_EQ(r.status(), 0) << r.err;
      EXPECT_NE(r.err.find("F6501"), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.ends_with("rest=REST OF THE INPUT\n")) << r.out;
    }
  }
}

TEST(PauseInput, TheRefusalNamesTheLimitInCharactersTyped) {
  // 128 bytes with the line end: 126 characters and CR LF at a terminal
  // (its LF arrives as CR LF), 127 and LF from a pipe.
  const ScratchDir dir("refusal");
  const fs::path ran = dir / "ran";
  write_file(dir / "comspec", "#!/bin/sh\ntouch \"${0%/*}/ran\"\n");
  fs::permissions(dir / "comspec", fs::perms::owner_all);
  test_support::Options options;
  options.args = {"pause"};
  options.env = {{"COMSPEC", (dir / "comspec").string()}};
  const auto answer = [](std::size_t typed) {
    return "echo " + std::string(typed - 5, 'z') + "\n";
  };
  struct Row {
    Channel channel;
    std::size_t typed;
    bool runs;
  };
  for (const Row& row : {Row{Channel::pipes, 127, true}, Row{Channel::pipes, 128, false},
                         Row{Channel::terminal, 126, true}, Row{Channel::terminal, 127, false}}) {
    const bool terminal = row.channel == Channel::terminal;
    SCOPED_TRACE(::testing::Message() << (terminal ? "terminal, " : "pipe, ") << row.typed);
    fs::remove(ran);
    test_support::Process p(test_support::built_program("probe"), row.channel, options);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for(" \r\n"));
    p.send(answer(row.typed));
    p.close_input();
    EXPECT_EQ(p.wait_exit().status(), 0);
    EXPECT_EQ(fs::exists(ran), row.runs);
    EXPECT_EQ(p.err(), row.runs
                           ? ""
                           : "pause: answer longer than " + std::string(terminal ? "126" : "127") +
                                 " characters, not run\r\n");
  }
}

}  // namespace
