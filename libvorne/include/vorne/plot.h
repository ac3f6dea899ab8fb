/* The vorne X-Y plotting package, for C and C++ programs.
 *
 * vorne_plotxy draws the points (x[i], y[i]), i = 0 ... n-1, as a framed
 * graph: it first asks on the console for the scales (typed, or derived
 * from the data), the two axis labels and the title, then shows the graph
 * and pauses until a line is typed. vorne_overxy draws one more curve on the
 * same axes and pauses; vorne_pltend returns the screen to text mode. Call
 * them in that order; vorne_plotxy after vorne_pltend starts a new graph.
 * The arrays are only read and not kept; for n < 1 nothing is read.
 *
 * The screen is shown as the settings in the environment say (WABRIN_DISPLAY,
 * WABRIN_SNAPSHOTS, ...; see `wabrin --help`), read at the first call; a bad
 * setting ends the program with a message and exit status 2. Failures are
 * not returned: end of input or an unreadable answer ends the program with
 * the package's report on standard error and exit status 1. At the
 * program's normal end (return from main, exit) the package ends the way
 * its own programs do. Standard output buffered by stdio is flushed before
 * the package writes; standard input is read one line at a time. Call the
 * package from one thread at a time. */
#ifndef VORNE_PLOT_H
#define VORNE_PLOT_H

#include <stdint.h>

#if defined(__GNUC__)
#define VORNE_API __attribute__((visibility("default")))
#else
#define VORNE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

VORNE_API void vorne_plotxy(const float* x, const float* y, int32_t n);
VORNE_API void vorne_overxy(const float* x, const float* y, int32_t n);
VORNE_API void vorne_pltend(void);

/* The package's automatic scale for one axis, without the screen: from
 * the data extremes *amin and *amax (swapped in place when reversed) to the
 * axis ends *smin, *smax and the tick step *tick. */
VORNE_API void vorne_axscal(float* amin, float* amax, float* tick, float* smin, float* smax);

#ifdef __cplusplus
}
#endif

#endif
