// The demonstration cycle in-process, on the emulated screen and a scripted
// console: the picture at each pause against golden screens, the amplitude
// read's own reports, and what the amplitude answers do to the graph.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "demo/profiles.h"
#include "demo/run.h"
#include "platform/present/cell_text.h"
#include "platform/screen/screen.h"
#include "tests/support/golden.h"
#include "tests/support/pbm.h"
#include "tests/support/scripted_host.h"

namespace {

// A scripted console whose reads are sync points of the screen, as the
// real host's are when a read may block.
class SyncingHost final : public console::Host {
 public:
  SyncingHost(test_support::ScriptedHost& inner, platform::Screen& screen)
      : inner_(inner), screen_(screen) {}
  console::ReadStatus read_line(std::string& line, std::size_t max) override {
    screen_.sync(platform::SyncReason::before_read);
    return inner_.read_line(line, max);
  }
  void write(console::Stream s, std::string_view bytes) override { inner_.write(s, bytes); }
  void flush() override { inner_.flush(); }
  bool is_terminal(console::Stream s) const override { return inner_.is_terminal(s); }
  int run_command(const std::string& p, std::span<const std::string> a) override {
    return inner_.run_command(p, a);
  }
  std::optional<std::string> environment(std::string_view n) const override {
    return inner_.environment(n);
  }

 private:
  test_support::ScriptedHost& inner_;
  platform::Screen& screen_;
};

// The graphics pictures the user is shown while the program waits.
class PauseCapture final : public platform::Presenter {
 public:
  void present(const platform::Frame& frame, platform::SyncReason reason) override {
    if (reason == platform::SyncReason::before_read && frame.graphics()) frames.push_back(frame);
  }
  std::vector<platform::Frame> frames;
};

struct Outcome {
  int status = 0;
  std::string error;
  std::vector<platform::Frame> pauses;
};

Outcome run(const demo::Profile& profile, std::vector<std::string> lines) {
  test_support::ScriptedHost scripted(std::move(lines));
  platform::Screen screen;
  PauseCapture capture;
  screen.add_presenter(&capture);
  SyncingHost host(scripted, screen);
  Outcome out;
  out.status = demo::run(profile, host, screen);
  screen.remove_presenter(&capture);
  out.error = scripted.error();
  out.pauses = std::move(capture.frames);
  return out;
}

const demo::Profile* const kBuilds[] = {&demo::kWabrin, &demo::kWabrin1};

TEST(DemoRun, ScreensAtBothPausesOfACycle) {
  for (const demo::Profile* build : kBuilds) {
    const std::string program(build->module);
    SCOPED_TRACE(program);
    const Outcome o = run(*build, {"1", "N", "Time", "Amplitude", "Sine wave", "", ""});
    EXPECT_EQ(o.status, 1);
    ASSERT_EQ(o.pauses.size(), 2u);
    for (std::size_t i = 0; i < o.pauses.size(); ++i) {
      // The same answers as the programs' normal_cycle run: the same screens.
      const std::string stem =
          "tests/golden/screens/demo/" + program + "_normal_cycle_000" + std::to_string(i + 1);
      test_support::expect_golden(stem + ".pbm", test_support::encode_pbm(o.pauses[i]));
      test_support::expect_golden(stem + ".txt", platform::cell_text(o.pauses[i]));
    }
  }
}

// The line of a statement in this project's own source.
int source_line(const std::string& file, const std::string& statement) {
  std::ifstream in(std::string(WABRIN_SOURCE_DIR) + "/" + file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number)
    if (line.find(statement) != std::string::npos) return number;
  return -1;
}

TEST(DemoRun, AmplitudeReadReportsNameTheProgram) {
  const int line = source_line("demo/run.cpp", "console.read_list(amplitude,");
  ASSERT_GT(line, 0);
  struct Row {
    const char* answer;
    const char* code_and_message;
  };
  for (const demo::Profile* build : kBuilds) {
    for (const Row& row : {Row{"x", "F6103: READ(CON)\r\n- invalid number"},
                           Row{"0*4", "F6502: READ(CON)\r\n- repeat count less than 1"},
                           Row{"'4'",
                               "F6504: READ(CON)\r\n- string or pair where a real was "
                               "expected"}}) {
      SCOPED_TRACE(testing::Message() << build->module << " " << row.answer);
      const Outcome o = run(*build, {row.answer});
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.error, "\r\n" + std::string(build->module) + "(" + std::to_string(line) +
                             ") : run-time error " + row.code_and_message + "\r\n");
    }
  }
}

TEST(DemoRun, AmplitudeAnswers) {
  const std::vector<std::string> dialogue{"N", "", "", "", "", ""};
  const auto cycle = [&](std::vector<std::string> answers) {
    std::vector<std::string> lines;
    for (const std::string& a : answers) {
      // "|" separates lines typed for one amplitude read.
      for (std::size_t at = 0, bar = 0; bar != std::string::npos; at = bar + 1) {
        bar = a.find('|', at);
        lines.push_back(a.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      }
      lines.insert(lines.end(), dialogue.begin(), dialogue.end());
    }
    return run(demo::kWabrin, lines);
  };
  const auto cells = [](const platform::Frame& f) { return platform::cell_text(f); };
  // A lone comma leaves the amplitude as it was: 0 at first, then the
  // previous one; a slash likewise. Empty lines are skipped.
  const Outcome kept = cycle({",", "2", "/", "|  |2."});
  const Outcome plain = cycle({"0", "2", "2"});
  ASSERT_EQ(kept.pauses.size(), 8u);
  ASSERT_EQ(plain.pauses.size(), 6u);
  EXPECT_EQ(kept.pauses[0].pixels, plain.pauses[0].pixels);
  EXPECT_EQ(kept.pauses[2].pixels, plain.pauses[2].pixels);
  EXPECT_EQ(kept.pauses[4].pixels, plain.pauses[2].pixels);
  // Amplitude 0: the axis -0.01 to 0.01, the line in the middle.
  EXPECT_NE(cells(plain.pauses[0]).find("-.01"), std::string::npos);
  // A negative amplitude draws upside down on the axes of its magnitude.
  const Outcome down = cycle({"-2"});
  ASSERT_EQ(down.pauses.size(), 2u);
  EXPECT_EQ(cells(down.pauses[0]), cells(plain.pauses[2]));
  EXPECT_NE(down.pauses[0].pixels, plain.pauses[2].pixels);
}

}  // namespace
