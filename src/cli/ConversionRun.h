// One conversion, from the input PNG named in the options to the output file
// or standard output. Every failure leaves as an exception (see the driver);
// nothing is written to disk before the picture has been read and converted,
// and a failed write leaves no partial output file behind.
#pragma once

class CZxOptions;

/// May set m_outputFile of the options to the default output name.
void RunConversion(CZxOptions& options);
