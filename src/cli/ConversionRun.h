// One conversion, from the input PNG named in the options to the output file
// or standard output (and the preview picture, the header and the tile map,
// when asked for). It plans the run from the options and the picture's size,
// walks the frames of the grid in order, converts each, and hands each
// frame's copies to the run's sinks as it goes (with -unique, the main data
// leaves out the frames that are repeats). Every failure leaves as an
// exception (see the driver); nothing is written to disk before the first
// frame has been converted (in colour with -clash=error, before every frame
// has been checked), and a failed run leaves none of its files changed.
#pragma once

class CZxOptions;

/// May set m_outputFile of the options to the default output name.
void RunConversion(CZxOptions& options);
