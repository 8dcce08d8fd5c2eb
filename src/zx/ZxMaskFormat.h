// Which of the bitmap and mask planes are written, and how they alternate.
// The codes are stable: the options parse them and the writer acts on them.
#pragma once

enum class EZxMaskFormat : int {
    ImageOnly = 0,       ///< "b": bitmap bytes only
    MaskOnly = 1,        ///< "m": mask bytes only
    MaskImageBytes = 2,  ///< "mb": mask byte, then bitmap byte, at each position
    ImageMaskBytes = 3,  ///< "bm": bitmap byte, then mask byte, at each position
    MaskImageLines = 4,  ///< "mmbb": a line of mask bytes, then a line of bitmap bytes
    ImageMaskLines = 5,  ///< "bbmm": a line of bitmap bytes, then a line of mask bytes
};
