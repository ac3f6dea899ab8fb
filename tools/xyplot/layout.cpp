#include "tools/xyplot/layout.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "demo/package.h"
#include "tools/xyplot/fields.h"

namespace xyplot {
namespace {

// Answers every read with the next line; the output is not kept.
class ScriptHost final : public console::Host {
 public:
  explicit ScriptHost(std::deque<std::string> lines) : lines_(std::move(lines)) {}
  console::ReadStatus read_line(std::string& line, std::size_t /*max*/) override {
    if (lines_.empty()) return console::ReadStatus::end_of_input;
    line = lines_.front() + "\n";
    lines_.pop_front();
    return console::ReadStatus::ok;
  }
  void write(console::Stream /*stream*/, std::string_view /*bytes*/) override {}
  void flush() override {}
  bool is_terminal(console::Stream /*stream*/) const override { return false; }
  int run_command(const std::string& /*program*/, std::span<const std::string> /*args*/) override {
    return -1;
  }
  std::optional<std::string> environment(std::string_view /*name*/) const override {
    return std::nullopt;
  }

 private:
  std::deque<std::string> lines_;
};

// Keeps, for every cell, how many characters were written into it and the
// last one, and whether a line break was sent (a character reached the
// last column). The writes are kept in order and put in cell order once,
// when asked for: a dry run writes a few hundred characters.
class CellBios final : public video::Bios {
 public:
  struct Cell {
    int row = 0;
    int column = 0;
    std::size_t writes = 0;
    char last = 0;
  };

  void set_mode(common::u8 /*mode*/) override {
    writes_.clear();
    cursor_ = {0, 0};
  }
  void write_dots(std::span<const video::Dot>) override {}
  void set_cursor(common::u8 row, common::u8 column) override { cursor_ = {row, column}; }
  video::Cursor read_cursor() override { return cursor_; }
  void write_char(common::u8 code, common::u8 /*attribute*/) override {
    writes_.push_back(
        {static_cast<common::u16>(cursor_.row << 8 | cursor_.column), static_cast<char>(code)});
  }
  void dos_output(common::u8 /*code*/) override { line_break_ = true; }

  // Every cell written, by row and then column.
  std::vector<Cell> cells() const {
    std::vector<Write> order = writes_;
    std::stable_sort(order.begin(), order.end(),
                     [](const Write& a, const Write& b) { return a.cell < b.cell; });
    std::vector<Cell> out;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i == 0 || order[i].cell != order[i - 1].cell)
        out.push_back({.row = order[i].cell >> 8, .column = order[i].cell & 0xff});
      ++out.back().writes;
      out.back().last = order[i].code;
    }
    return out;
  }
  bool line_break() const { return line_break_; }

 private:
  struct Write {
    common::u16 cell;  // row in the high byte, column in the low
    char code;
  };

  video::Cursor cursor_{0, 0};
  std::vector<Write> writes_;
  bool line_break_ = false;
};

constexpr int kXLabelRow = 22;
constexpr int kYLabelColumn = 2;
constexpr int kFrameColumn = 8;

}  // namespace

std::string ends_line(const OwnScales& s) {
  const std::array<f32, 4> v{s.xmin, s.xmax, s.ymin, s.ymax};
  return real_fields(v);
}

std::string ticks_line(const OwnScales& s) {
  const std::array<f32, 2> v{s.xtick, s.ytick};
  return real_fields(v);
}

Layout dry_run(const OwnScales& scales) {
  // Blank labels and title: only the tick values are written as text.
  ScriptHost host({"Y", ends_line(scales), ticks_line(scales), "", "", "", ""});
  CellBios bios;
  Layout out;
  demo::Package package(demo::kWabrin, host, bios);
  const std::array<f32, 1> x{scales.xmin};
  const std::array<f32, 1> y{scales.ymin};
  const int status = package.guard([&] {
    package.plot.PLOTXY(x, y, 1);
    return 0;
  });
  const vorne::PLTSTA& s = package.plot.state();
  // The scales the dialogue took must be the ones meant.
  if (status != 0 || s.XMIN != scales.xmin || s.XMAX != scales.xmax || s.YMIN != scales.ymin ||
      s.YMAX != scales.ymax || s.XTICK != scales.xtick || s.YTICK != scales.ytick)
    return out;
  out.x.drawn = out.y.drawn = true;
  out.x.frame_px = s.IFXR - s.IFXL;
  out.x.tick_px = s.IXTICK;
  out.y.frame_px = s.IFYB - s.IFYT;
  out.y.tick_px = s.IYTICK;
  out.x.clash = out.y.clash = bios.line_break();

  // X: the runs of written cells along the label row; a blank written by a
  // label counts as written, a cell nobody wrote separates two labels.
  int last_column = -2;
  const std::vector<CellBios::Cell> cells = bios.cells();
  for (const CellBios::Cell& cell : cells) {
    const int row = cell.row;
    const int column = cell.column;
    if (row == kXLabelRow && column >= kFrameColumn) {
      if (cell.writes > 1) out.x.clash = true;
      if (column != last_column + 1 || out.x.labels.empty())
        out.x.labels.push_back({.column = column, .row = row, .text = ""});
      out.x.labels.back().text += cell.last;
      last_column = column;
    }
  }
  // Y: one label per row, from the label column up to the frame.
  std::map<int, TickLabel> by_row;
  for (const CellBios::Cell& cell : cells) {
    const int row = cell.row;
    const int column = cell.column;
    if (row == kXLabelRow || row == 0 || row == 24 || column < kYLabelColumn) continue;
    if (cell.writes > 1) out.y.clash = true;
    if (column >= kFrameColumn) {
      out.y.clash = true;
      continue;
    }
    TickLabel& label = by_row[row];
    if (label.text.empty()) label = {.column = column, .row = row, .text = ""};
    label.text += cell.last;
  }
  // Bottom up.
  for (auto it = by_row.rbegin(); it != by_row.rend(); ++it) out.y.labels.push_back(it->second);
  return out;
}

}  // namespace xyplot
