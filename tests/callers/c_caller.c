/* A C caller of the plot package: the same points, overlay and own read as
 * the Fortran callers. Its first line stays in stdio's buffer (standard
 * output is a pipe) until the package flushes it. With the argument
 * "again" it calls the entries out of the usual order first: an overlay
 * before any plot, then two whole graphs; with "null" it hands the package
 * a null array. */
#include <stdio.h>
#include <string.h>

#include <vorne/plot.h>

#define N 64

int main(int argc, char** argv) {
  float x[N], y[N];
  char line[64];
  printf("CALLER: BEFORE THE PLOT\n");
  for (int i = 1; i <= N; ++i) {
    x[i - 1] = (float)(i - 1) / 16.0f;
    y[i - 1] = (float)(7 * i % 17 - 8) / 4.0f;
  }
  if (argc > 1 && strcmp(argv[1], "null") == 0) vorne_plotxy(x, NULL, N);
  if (argc > 1 && strcmp(argv[1], "again") == 0) {
    vorne_overxy(x, y, N);
    vorne_plotxy(x, y, N);
    vorne_pltend();
  }
  vorne_plotxy(x, y, N);
  for (int i = 0; i < N; ++i) y[i] = -y[i];
  vorne_overxy(x, y, N);
  vorne_pltend();
  if (fgets(line, sizeof line, stdin) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    printf("CALLER READ: %s\n", line);
  } else {
    printf("CALLER READ NOTHING\n");
  }
  return 0;
}
