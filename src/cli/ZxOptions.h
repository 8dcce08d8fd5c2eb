// Every setting of one conversion run, filled from the command line. Knows the
// program's switches, its two plain arguments (input PNG, output file), the
// checks on switch values and the usage text. It prints nothing: a bad
// argument is rejected through the fields of CArgParser.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "cli/ArgParser.h"
#include "cli/ZxSwitches.h"
#include "pack/Zx0Format.h"
#include "zx/ZxDitherSettings.h"
#include "zx/ZxLineOrder.h"
#include "zx/ZxMaskFormat.h"
#include "zx/ZxNumberForm.h"
#include "zx/ZxWriter.h"

/// What a run does with a colour cell that one attribute cannot show.
enum class EZxClash { Warn, Error, Ignore };
/// How -colour chooses a cell's level and two colours.
enum class EZxFit { Count, Error };

/// Where a run's attribute lines go: after each copy's bitmap, or all of
/// them after the last copy's.
enum class EZxAttrPlace { Copy, End };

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
    EZxMaskFormat ParseMaskFormat(const std::string& value);
    /// Three lower-case hex digits, each the high nibble of red, green, blue.
    /// Returns true when accepted; a rejected value leaves m_maskColour alone.
    bool ParseMaskColour(const std::string& value);
    /// Decimal digits only (leading zeros allowed, no sign, no spaces) giving a
    /// number in [low, high]; rejects anything else (gives `low`).
    int ParseNumber(const std::string& value, int low, int high);

    /// The form the output is written in: the last of -obin, -otxt, -oc and
    /// -otap= (raw without any).
    EZxForm Form() const;
    /// The name of the output file a conversion writes (the default name when
    /// none was given, or when it is the input name); empty with -ostd.
    std::string OutputName() const;
    /// The checks that look at several arguments together, run once every
    /// argument was accepted: the argv index of the argument to report, or 0,
    /// and in `reason` what is wrong with it (empty with 0).
    int CheckCombinations(std::string& reason) const;
    int CheckCombinations() const
    {
        std::string reason;
        return CheckCombinations(reason);
    }
    /// The block --help prints after the usage text, without a final line end.
    std::string ExtendedHelp() const;

    std::string m_inputFile;
    std::string m_outputFile;
    SZxNumberForm m_numberForm;  ///< -odb=, -ohex, -ohex=; the lead text as typed (lowercased)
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
    EZxMaskFormat m_maskFormat;

    int m_framesX;  ///< -frames= columns; 0 without -frames=
    int m_framesY;  ///< -frames= rows; 0 without -frames=
    int m_shift;    ///< -shift= copies (2, 4, 8); 0 without -shift=
    EZxOrder m_order;
    int m_attr;                 ///< -attr= value, -1 without it
    int m_cellHeight;           ///< -cellh=: rows of an attribute cell, 8, 4, 2 or 1
    EZxAttrOrder m_attrOrder;   ///< -aorder=, Follow without it
    EZxAttrPlace m_attrPlace;   ///< -aplace=
    std::string m_attrFile;     ///< -oattr= as typed, empty without it
    std::string m_label;        ///< as typed, empty without -label=
    bool m_cOutput;             ///< -oc given after the last -otxt/-obin
    int m_brightThreshold;      ///< -bright=
    int m_alphaThreshold;       ///< -alpha=
    std::string m_previewFile;  ///< as typed, empty without -preview=
    bool m_clearMasked;         ///< -clear
    bool m_mirror;              ///< -mirror
    bool m_extendedHelp;        ///< --help (sets m_help too)
    bool m_colour;              ///< -colour: bitmap and attributes from the picture's colours
    int m_paper;                ///< -paper= colour number 0..7, -1 without it
    EZxClash m_clash;           ///< -clash=
    EZxFit m_fit;               ///< -fit=
    EZxDither m_dither;         ///< -dither=
    bool m_serpentine;          ///< -serpentine
    int m_diffuse;              ///< -diffuse= percent
    bool m_unique;              ///< -unique: a repeated frame is written once
    std::string m_mapFile;      ///< -map= as typed, empty without it
    bool m_zx0;                 ///< -zx0 in any form
    EZx0Format m_zx0Format;     ///< the form of the last -zx0
    bool m_table;               ///< -table
    std::string m_headerFile;   ///< -oh= as typed, empty without it
    std::string m_tapName;      ///< -otap= as typed; used when Form() is Tape
    bool m_tapeOutput;          ///< -otap= given after the last -obin/-otxt/-oc
    int m_org;                  ///< -org= load address, -1 without it
    bool m_loader;              ///< -loader: a BASIC loader before the CODE block

    /// The argv index of the last occurrence of a switch, named as written
    /// ("-frames=", "--help"; "-color" counts as "-colour" and "-zx0=" as
    /// "-zx0"), or of the plain arguments "input" and "output"; 0 when it
    /// was not given.
    int LastIndex(const std::string& name) const;
    /// The value of that occurrence as typed (empty when it was not given).
    const std::string& LastValue(const std::string& name) const;
    /// What is valid for the switch whose value Parse() rejected, as its row
    /// says; empty when the rejected argument is no such value.
    const std::string& RejectedValueReason() const { return m_rejectedValueReason; }

private:
    struct SLast {
        int index = 0;
        std::string value;
    };

    void HandlePlain(const std::string& text);
    /// Carries out the first switch-table row that matches; false when none
    /// does. `typed` is the text before lowercasing, for values kept as typed.
    bool HandleSwitch(const std::string& text, const std::string& typed);
    /// Reads a switch's value as its row's kind says; false (and the argument
    /// rejected) when the value is not one the row takes.
    bool ReadValue(const SZxSwitch& row, const std::string& value, const std::string& typed, SZxValue& read);
    void Remember(const std::string& name, const std::string& typed);

    std::map<std::string, SLast> m_last;  ///< by LastIndex()'s names
    std::string m_rejectedValueReason;
};
