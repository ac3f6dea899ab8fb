// xyplot as a user runs it: data files on the command line, answers on
// standard input. Bad files end it with status 2 before a single prompt.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
  int status = -1;  // exit status, or 128 + signal, or -1 when it timed out
  std::string out;
  std::string err;
};

class XyplotTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(WABRIN_BINARY_DIR) / ("xyplot_test." + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name, std::string_view content) {
    const fs::path path = dir_ / name;
    spit(path, content);
    return path;
  }

  // Runs xyplot with `args`, `input` as standard input, and the extra
  // environment entries `env` ("NAME=value").
  Outcome xyplot(const std::vector<std::string>& args, std::string_view input,
                 const std::vector<std::string>& env = {}) {
    spit(dir_ / "stdin", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir_ / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string program = std::string(WABRIN_BIN_DIR) + "/xyplot";
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry = *e;
      if (!entry.starts_with("WABRIN_") && !entry.starts_with("COMSPEC="))
        env_strings.emplace_back(entry);
    }
    env_strings.insert(env_strings.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    Outcome run;
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << program;
      return run;
    }
    // Generous, for the sanitizer build; a hang is what this catches.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int raw = 0;
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        ADD_FAILURE() << "xyplot did not end";
        raw = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (raw != -1) run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.out = slurp(dir_ / "stdout");
    run.err = slurp(dir_ / "stderr");
    return run;
  }

  fs::path dir_;
};

// Answers for automatic scales, the three texts and both pauses.
constexpr std::string_view kAnswers = "N\nX\nY\nTITLE\n\n\n\n";

TEST_F(XyplotTest, BadFilesEndWithStatusTwoBeforeTheDialogue) {
  struct Row {
    std::string name;  // the fault the file once caused, or would
    std::string content;
    std::string message;  // after "xyplot: PATH"
  };
  const std::vector<Row> rows = {
      {.name = "word_for_number.txt",
       .content = "1 2\nthree 4\n",
       .message = ":2:1: expected a number"},
      {.name = "decimal_comma.txt",
       .content = "1,5 2,5\n",
       .message = ":1:5: a blank inside a value: expected a separator"},
      {.name = "infinity.txt", .content = "0 1\n1 inf\n", .message = ":2:3: not a finite number"},
      {.name = "nan.txt", .content = "nan 0\n", .message = ": no point has both its values"},
      {.name = "overflow.txt",
       .content = "1e39 0\n",
       .message = ":1:1: number beyond the single-precision range"},
      {.name = "binary.txt",
       .content = std::string("\x7f"
                              "ELF\0\x01\x02",
                              7),
       .message = ": no data points"},
      {.name = "no_line_ends.txt",
       .content = std::string(100000, '5'),
       .message = ":1: line too long"},
      {.name = "empty.txt", .content = "", .message = ": no data points"},
      {.name = "comments_only.txt", .content = "# nothing\n\n", .message = ": no data points"},
  };
  const fs::path good = file("good.txt", "0 0\n1 1\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path bad = file(row.name, row.content);
    // Also as an overlay: every file is checked before the first prompt.
    for (const auto& args : {std::vector<std::string>{bad}, std::vector<std::string>{good, bad}}) {
      const Outcome run = xyplot(args, kAnswers);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "xyplot: " + bad.string() + row.message + "\n");
    }
  }
  const std::string missing = (dir_ / "missing.txt").string();
  EXPECT_EQ(xyplot({missing}, kAnswers).err,
            "xyplot: " + missing + ": cannot open (No such file or directory)\n");
  const Outcome directory = xyplot({dir_.string()}, kAnswers);
  EXPECT_EQ(directory.status, 2);
  EXPECT_EQ(directory.err, "xyplot: " + dir_.string() + ": read error (Is a directory)\n");
}

TEST_F(XyplotTest, ArgumentsOtherThanFilesAreRefused) {
  struct Row {
    std::vector<std::string> args;
    std::string first_line;
  };
  const Row rows[] = {
      {.args = {}, .first_line = "xyplot: no data file given"},
      {.args = {"-"},
       .first_line = "xyplot: standard input is the dialogue's; give the data as a file"},
      {.args = {"--verbose", "a.txt"}, .first_line = "xyplot: unknown option '--verbose'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first_line);
    const Outcome run = xyplot(row.args, kAnswers);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.first_line);
  }
  const Outcome help = xyplot({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("xyplot [OPTIONS] [--] FILE [FILE ...]"), std::string::npos) << help.out;
  for (const std::string option :
       {"-o, --output OUT.png", "--title", "--xlabel", "--ylabel", "--columns",
        "--x MIN:MAX[:STEP]", "--y", "--auto-scales", "--persist", "--single-rows", "--scale N"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_NE(help.out.find("WABRIN_SNAPSHOTS"), std::string::npos);
  const Outcome version = xyplot({"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("xyplot ")) << version.out;
  // After "--" a name that looks like an option is a file.
  const fs::path dashed = file("-dashed.txt", "0 0\n1 1\n");
  EXPECT_EQ(xyplot({"--", dashed.filename().string()}, kAnswers).status, 2);  // not in the cwd
  EXPECT_EQ(xyplot({"--", dashed.string()}, kAnswers).status, 0);
}

TEST_F(XyplotTest, StandardInputNamedAsAFileIsRefused) {
  // Through a pipe, /dev/stdin is the dialogue's own input.
  const std::string command = "printf '0 0\\n1 1\\n' | " + std::string(WABRIN_BIN_DIR) +
                              "/xyplot /dev/stdin >" + (dir_ / "out").string() + " 2>" +
                              (dir_ / "err").string();
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(slurp(dir_ / "out"), "");
  EXPECT_TRUE(slurp(dir_ / "err")
                  .starts_with("xyplot: /dev/stdin is standard input, which the dialogue reads; "
                               "give the data as a file\n"));
}

TEST_F(XyplotTest, TheReadmeExampleGivesTheCommittedSnapshot) {
  const fs::path source = WABRIN_SOURCE_DIR;
  const fs::path snapshots = dir_ / "snapshots";
  const Outcome run =
      xyplot({(source / "data/damped.txt").string(), (source / "data/envelope.txt").string()},
             "N\nTIME (S)\nDISPLACEMENT CM\nDAMPED OSCILLATION\n\n\n",
             {"WABRIN_SNAPSHOTS=" + snapshots.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Do you wish to set your own scales? <Y/N>\r\n"), std::string::npos);
  EXPECT_NE(run.out.find("TITLE OF GRAPH\r\n"), std::string::npos);
  // The last snapshot is the finished graph, both curves on it.
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(snapshots)) pictures.push_back(entry.path());
  std::sort(pictures.begin(), pictures.end());
  ASSERT_GE(pictures.size(), 2u);
  for (const std::string ext : {".png", ".txt"}) {
    SCOPED_TRACE(ext);
    const fs::path expected = source / ("docs/xyplot-example" + ext);
    fs::path actual;
    for (const fs::path& p : pictures) {
      if (p.extension() == ext) actual = p;
    }
    ASSERT_FALSE(actual.empty());
    if (slurp(actual) != slurp(expected)) {
      const fs::path kept = fs::path(WABRIN_BINARY_DIR) / ("xyplot-example" + ext + ".actual");
      fs::copy_file(actual, kept, fs::copy_options::overwrite_existing);
      if (const char* update = std::getenv("UPDATE_GOLDEN");
          update && std::string_view(update) == "1") {
        fs::copy_file(actual, expected, fs::copy_options::overwrite_existing);
      } else {
        ADD_FAILURE() << "the picture differs from " << expected << "; it is kept in " << kept
                      << " (UPDATE_GOLDEN=1 accepts it)";
      }
    }
  }
}

TEST_F(XyplotTest, EndOfInputInTheDialogueIsTheFatalReport) {
  const fs::path data = file("d.txt", "0 0\n1 1\n");
  const Outcome run = xyplot({data.string()}, "N\nX\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("run-time error F6501"), std::string::npos) << run.err;
}

TEST_F(XyplotTest, DataAtThePlotPackagesLimitsStillEnds) {
  // Axis ends that collapse, tick steps that cannot move an end, spans
  // beyond single precision and a single point: the program ends, whatever
  // it then draws.
  const std::vector<std::string> contents = {
      "10000000 0\n10000001 1\n",
      "-3e38 -3e38\n3e38 3e38\n",
      "0.0001 0\n0.0004 1\n",
      "0 0\n0.00005 1\n",
      "5 5\n",
      "-1e-45 0\n1e-45 1\n",
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    const Outcome run = xyplot({file("limit.txt", content).string()}, kAnswers);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << run.err;
  }
}

}  // namespace
