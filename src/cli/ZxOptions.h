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

private:
    void HandlePlain(const std::string& text);
    /// Carries out the first switch-table row that matches; false when none does.
    bool HandleSwitch(const std::string& text);
};
