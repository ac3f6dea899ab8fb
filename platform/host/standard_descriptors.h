#pragma once
// Standard input, output and error as every program of the project finds
// them at start-up. A descriptor 0, 1 or 2 that is closed would be handed
// to the next file opened (the trace, a data file), and the dialogue or
// the fatal report would be written into that file. So before anything
// else is opened, each closed one is opened onto /dev/null: a closed
// standard input then reads as end of input, which the console reports as
// it reports any end of input; a closed standard output is remembered, so
// the host reports that the output was lost instead of claiming success.

namespace platform {

// Opens /dev/null onto each of descriptors 0-2 that is closed. Cheap and
// harmless to call more than once; call it first thing in main. Ends the
// process (status 70) when even /dev/null cannot be opened, since going on
// could write into files that are not ours.
void open_standard_descriptors();

// Whether `fd` (0, 1 or 2) was closed when open_standard_descriptors first
// looked; false for any other descriptor.
bool was_closed_at_start(int fd);

}  // namespace platform
