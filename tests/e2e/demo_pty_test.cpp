// One cycle of each program on a pseudo-terminal, where standard input and
// output are the same console and share its line-open flag: a read ends
// the prompt's line itself, so no empty line appears before a prompt.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/golden.h"
#include "tests/support/process.h"
#include "tests/support/scripted_host.h"

namespace {

std::string as_events(const std::string& bytes, const char* tag) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    out += tag + test_support::c_escape(std::string_view(bytes).substr(at, end - at)) + "\n";
    at = end;
  }
  return out;
}

class DemoOnTerminal : public testing::TestWithParam<const char*> {};

TEST_P(DemoOnTerminal, OneCycleThenEndOfInput) {
  const std::string program = GetParam();
  test_support::Process p(test_support::built_program(program), test_support::Channel::terminal,
                          {.env = {{"WABRIN_DISPLAY", "none"}}});
  ASSERT_TRUE(p.started());
  // Each answer is typed only once the question is on the screen.
  const std::pair<const char*, const char*> steps[] = {
      {"SINE WAVE = ", "1\n"},    {"<Y/N>", "y\n"},    {"Ymax", "0.,8.,-1.,1.\n"},
      {"Ytick", "2.,.5\n"},       {"IS = ", "Time\n"}, {"IS =", "Amplitude\n"},
      {"OF GRAPH", "Sine wave\n"}};
  for (const auto& [prompt, answer] : steps) {
    ASSERT_TRUE(p.wait_for(std::string(prompt) + "\r\n")) << "waiting for " << prompt << "\n"
                                                          << p.out();
    p.send(answer);
  }
  // The two pauses write a blank and a line end each at the top-left
  // corner; then the amplitude question returns. The needles hold all that
  // came before, since wait_for looks at the whole output.
  for (const char* needle : {"GRAPH\r\n \r\n", "GRAPH\r\n \r\n \r\n"}) {
    ASSERT_TRUE(p.wait_for(needle)) << p.out();
    p.send("\n");
  }
  ASSERT_TRUE(p.wait_for(" \r\n \r\nAMPLITUDE OF SINE WAVE = \r\n")) << p.out();
  p.send_end_of_input();
  const test_support::Result& r = p.wait_exit();
  EXPECT_EQ(r.status(), 1);
  test_support::expect_golden(
      "tests/golden/transcripts/" + program + "/terminal_cycle.txt",
      as_events(r.out, "out|") + as_events(test_support::mask_report_lines(r.err), "err|"));
}

INSTANTIATE_TEST_SUITE_P(Both, DemoOnTerminal, testing::Values("wabrin", "wabrin1"));

}  // namespace
