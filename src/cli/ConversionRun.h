// One conversion, from the input PNG named in the options to the output file
// or standard output (and the preview picture and the tile map, when asked
// for). It walks the frames of the region in order, converts each, and writes
// each frame's copies as it goes (with -unique, only the frames that are not
// repeats). Every failure leaves as an exception (see the driver); nothing is
// written to disk before the first frame has been converted (in colour with
// -clash=error, before every frame has been checked), and a failed run leaves
// none of its files changed.
#pragma once

#include <string>

class CZxOptions;

/// May set m_outputFile of the options to the default output name.
void RunConversion(CZxOptions& options);

/// The C array name made from an input file name: its last path component
/// up to its first ".", every byte outside [A-Za-z0-9_] turned into "_", and
/// "_" in front when that is empty or begins with a digit.
std::string DefaultArrayName(const std::string& inputFile);

/// The label or array name of one copy: `base`, then "_" and the frame
/// number when `frameSuffix`, then "_" and the copy number when `copySuffix`.
std::string CopyName(const std::string& base, bool frameSuffix, long long frame, bool copySuffix, int copy);
