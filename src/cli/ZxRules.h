// The rules on arguments that are each fine but do not go together: which
// switch needs or excludes which, and which files must differ. Walked once
// every argument was accepted; the first rule that applies gives the
// argument to name and why it cannot stand.
#pragma once

#include <string>
#include <vector>

class CZxOptions;

enum class EZxRule {
    Needs,     ///< the switch needs one of `other` in effect; the switch is named
    Excludes,  ///< the switch cannot go with `other`: the later of it and the first of those given is named
    OwnFile,   ///< the switch's file is neither the input, the output nor one of `other`'s files
};

struct SZxRule {
    const char* arg;  ///< the switch as written ("-paper="), or "input"
    EZxRule kind;
    const char* other;  ///< switches separated by "|", or "output" for a named output file
    const char* reason;
    /// Only when this holds (null: whenever the switch is given).
    bool (*when)(const CZxOptions& options) = nullptr;
    /// OwnFile: the switch is named, wherever the file it meets stands.
    bool namesItself = false;

    constexpr SZxRule When(bool (*condition)(const CZxOptions&)) const
    {
        SZxRule rule = *this;
        rule.when = condition;
        return rule;
    }
    constexpr SZxRule NamingItself() const
    {
        SZxRule rule = *this;
        rule.namesItself = true;
        return rule;
    }
};

class CZxRules {
public:
    /// The rules in the order they are tried.
    static const std::vector<SZxRule>& Rows();
    /// The argv index of the argument to report, or 0, and in `reason` what
    /// is wrong with it (empty with 0).
    static int Check(const CZxOptions& options, std::string& reason);
};
