// The three forms of a ZX0 stream: the current format, the classic one that
// older decompressors read, and the current one compressed from the end
// backwards for unpacking in place.
#pragma once

enum class EZx0Format { Current, Classic, Backwards };
