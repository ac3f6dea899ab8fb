/*
 * Same launch path with the kWabrin row; the cycle's exit status passes back through the lambda.
 */
#include "demo/run.h"
#include "platform/launch.h"

int main(int argc, char** argv) {
  return platform::launch(
      {.name = "wabrin", .summary = "plots a sine wave and its double, again and again"}, argc,
      argv,
      [](console::Host& host, video::Bios& bios) { return demo::run(demo::kWabrin, host, bios); });
}
