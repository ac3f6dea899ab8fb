/*
 * Binds the kWabrin1 row to the shared cycle; the launcher supplies the host and display it uses.
 */
#include "demo/run.h"
#include "platform/launch.h"

int main(int argc, char** argv) {
  return platform::launch(
      {.name = "wabrin1",
       .summary = "plots a sine wave and its double with the second plot package"},
      argc, argv,
      [](console::Host& host, video::Bios& bios) { return demo::run(demo::kWabrin1, host, bios); });
}
