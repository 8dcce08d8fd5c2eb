// Every setting of one conversion run, filled from the command line. Knows the
// program's switches, its two plain arguments (input PNG, output file), the
// checks on switch values and the usage text. It prints nothing: a bad
// argument is rejected through the fields of CArgParser.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "cli/ArgParser.h"
#include "common/MaskFormat.h"
#include "zx/ZxLineOrder.h"
#include "zx/ZxWriter.h"

class CZxOptions : public CArgParser {
public:
    CZxOptions();
    ~CZxOptions() override;

    void HandleArg(std::string text, bool hadPrefix) override;
    std::string Usage() override;

    /// Reads "x,y" (decimal, each may start with "-"); rejects other
    /// characters, anything but exactly one comma, and numbers that do not
    /// fit in an int.
    std::pair<int, int> ParseXY(const std::string& value);
    /// One of "b", "m", "mb", "bm", "mmbb", "bbmm"; rejects anything else (gives 0).
    MaskFormat ParseMaskFormat(const std::string& value);
    /// Three lower-case hex digits, each the high nibble of red, green, blue.
    /// Returns true when accepted; a rejected value leaves m_maskColour alone.
    bool ParseMaskColour(const std::string& value);
    /// Decimal digits only (leading zeros allowed, no sign, no spaces) giving a
    /// number in [low, high]; rejects anything else (gives `low`).
    int ParseNumber(const std::string& value, int low, int high);

    /// The form the output is written in: C after -oc, else text or raw.
    EZxForm Form() const;
    /// The name of the output file a conversion writes (the default name when
    /// none was given, or when it is the input name); empty with -ostd.
    std::string OutputName() const;
    /// The checks that look at several arguments together, run once every
    /// argument was accepted: the argv index of the argument to report, or 0.
    int CheckCombinations() const;
    /// The block --help prints after the usage text, without a final line end.
    std::string ExtendedHelp() const;

    std::string m_inputFile;
    std::string m_outputFile;
    std::string m_leadText;
    std::string m_hexPrefix;
    int m_posX;
    int m_posY;
    int m_sizeX;
    int m_sizeY;
    std::uint8_t m_maskColour[4];  ///< red, green, blue, unused fourth byte
    bool m_useMaskColour;
    bool m_upsideDown;
    bool m_rightToLeft;
    bool m_zigZag;
    bool m_toStdout;
    bool m_textOutput;
    bool m_silent;
    bool m_version;
    bool m_invertImage;
    bool m_invertMask;
    bool m_append;
    bool m_hexOutput;
    MaskFormat m_maskFormat;

    int m_framesX;  ///< -frames= columns; 0 without -frames=
    int m_framesY;  ///< -frames= rows; 0 without -frames=
    int m_shift;    ///< -shift= copies (2, 4, 8); 0 without -shift=
    EZxOrder m_order;
    int m_attr;                 ///< -attr= value, -1 without it
    std::string m_label;        ///< as typed, empty without -label=
    bool m_cOutput;             ///< -oc given after the last -otxt/-obin
    int m_brightThreshold;      ///< -bright=
    int m_alphaThreshold;       ///< -alpha=
    std::string m_previewFile;  ///< as typed, empty without -preview=
    bool m_clearMasked;         ///< -clear
    bool m_mirror;              ///< -mirror
    bool m_extendedHelp;        ///< --help (sets m_help too)

    // The argv index of the last occurrence of each argument that a
    // combination check can name; 0 when it was not given.
    int m_framesIndex;
    int m_shiftIndex;
    int m_orderIndex;
    int m_attrIndex;
    int m_labelIndex;
    int m_previewIndex;
    int m_inputIndex;
    int m_outputIndex;

private:
    void HandlePlain(const std::string& text);
    /// Carries out the first switch-table row that matches; false when none
    /// does. `typed` is the text before lowercasing, for values kept as typed.
    bool HandleSwitch(const std::string& text, const std::string& typed);
};
