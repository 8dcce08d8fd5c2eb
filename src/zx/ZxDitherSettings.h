// How a frame's bitmap is dithered: the method and, for the error-diffusion
// methods, the direction of the rows and the share of error passed on. The
// default (no dithering) gives the plain threshold or cell rule.
#pragma once

/// The dithering methods: none, the eight error-diffusion kernels, and the
/// three ordered (Bayer) matrices.
enum class EZxDither {
    None,
    Floyd,
    Atkinson,
    Jjn,
    Stucki,
    Burkes,
    Sierra,
    Sierra2,
    SierraLite,
    Bayer2,
    Bayer4,
    Bayer8
};

struct SZxDither {
    EZxDither method = EZxDither::None;
    bool serpentine = false;  ///< odd rows run right to left
    int diffuse = 100;        ///< percent of each pixel's error passed on, 1..100

    bool Dithers() const { return method != EZxDither::None; }
    bool Diffuses() const { return method != EZxDither::None && BayerSize() == 0; }
    /// The side of the ordered matrix: 2, 4 or 8, or 0 for the other methods.
    int BayerSize() const
    {
        return method == EZxDither::Bayer2 ? 2 : method == EZxDither::Bayer4 ? 4 : method == EZxDither::Bayer8 ? 8 : 0;
    }
};
