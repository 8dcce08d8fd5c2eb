// The program's switch table: for every switch the value it takes, where an
// accepted value goes in the options, and what --help and the shell
// completion say of it. CZxOptions matches arguments against it; a new
// switch is a new row.
#pragma once

#include <string>
#include <vector>

class CZxOptions;

/// The kind of value a switch takes, which also says how it is read.
enum class EZxValue {
    None,        ///< a whole switch: no value
    XY,          ///< "x,y": two ints, each may start with "-"
    Number,      ///< decimal digits giving a number in [low, high]; with words, one of those
    NumberPair,  ///< "c,r": two numbers, each in [low, high]
    Word,        ///< one of the row's words
    Label,       ///< a name for a label or a C array, kept as typed
    File,        ///< a file name, not empty, kept as typed
    TapeName,    ///< 1 to 10 printable ASCII characters, kept as typed
    Text,        ///< any text, may be empty
    Colour,      ///< three hex digits
};

/// A value as its kind read it.
struct SZxValue {
    int first = 0;     ///< the number, the first of two, or the word's place in the row's words
    int second = 0;    ///< the second of two numbers
    std::string text;  ///< the value of a Text row (lowercased) or of a name (as typed)
};

struct SZxSwitch {
    using FStore = void (*)(CZxOptions& options, const SZxValue& value);

    const char* name;  ///< without its "-" or "/"; a name that ends in "=" takes a value
    EZxValue kind;
    FStore store;                   ///< puts an accepted value into the options
    int low = 0;                    ///< Number, NumberPair: the smallest number
    int high = 0;                   ///< Number, NumberPair: the largest number
    const char* words = nullptr;    ///< Word: the values; Number: the only numbers taken (space-separated)
    const char* sameAs = nullptr;   ///< the row (as written) whose last index this one shares
    bool choosesForm = false;       ///< one of the switches that choose the output form (the last counts)
    const char* label = nullptr;    ///< --help: the flag as listed; none for the switches of the usage text
    const char* help = nullptr;     ///< --help: the meaning; a "\n" starts a continuation line
    const char* example = nullptr;  ///< --help: an example, after the program name
    int exampleAt = 0;              ///< the example's place among the examples (1 first)
    /// What values are valid, for the line that reports a rejected value
    /// ("-paper=8 (a number from 0 to 7)"); the switches before -frames=
    /// have none, and their lines name the argument alone.
    const char* valid = nullptr;

    /// The row with one field set, for building the table.
    template <typename T>
    constexpr SZxSwitch With(T SZxSwitch::*field, T value) const
    {
        SZxSwitch row = *this;
        row.*field = value;
        return row;
    }
    constexpr SZxSwitch Range(int from, int to) const { return With(&SZxSwitch::low, from).With(&SZxSwitch::high, to); }
    constexpr SZxSwitch Words(const char* list) const { return With(&SZxSwitch::words, list); }
    constexpr SZxSwitch SameAs(const char* other) const { return With(&SZxSwitch::sameAs, other); }
    constexpr SZxSwitch ChoosesForm() const { return With(&SZxSwitch::choosesForm, true); }
    constexpr SZxSwitch Help(const char* flag, const char* meaning) const
    {
        return With(&SZxSwitch::label, flag).With(&SZxSwitch::help, meaning);
    }
    constexpr SZxSwitch Example(int at, const char* text) const
    {
        return With(&SZxSwitch::exampleAt, at).With(&SZxSwitch::example, text);
    }
    constexpr SZxSwitch Valid(const char* text) const { return With(&SZxSwitch::valid, text); }

    /// The switch as written on a command line: "-" and the name.
    std::string Written() const { return std::string("-") + name; }
    /// True for a switch that takes a value after its "=".
    bool TakesValue() const;
    /// The row's words one by one.
    std::vector<std::string> WordList() const;
};

class CZxSwitches {
public:
    /// Every row, in the order arguments are matched against them.
    static const std::vector<SZxSwitch>& Rows();
    /// The first row that a switch's text (lowercased, without its prefix)
    /// matches: the whole text, or for a value switch the text's start.
    /// Null when none does.
    static const SZxSwitch* Match(const std::string& text);
    /// The row of a switch as written ("-frames=", "--help"), null when none.
    static const SZxSwitch* Find(const std::string& written);
    /// The row (as written) whose last index stands for this row's.
    static std::string IndexKey(const SZxSwitch& row);
    /// The words the shell completion offers for a switch's value: the
    /// words, or every number of a short range; none for free values.
    static std::vector<std::string> CompletionWords(const SZxSwitch& row);
};
