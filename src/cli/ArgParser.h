// A reusable walk over a program's command line. Parse() hands every argument
// after argv[0] to the virtual HandleArg() and stops at the first one that the
// handler rejects. Derived classes supply the switches; this base knows only
// help. It prints nothing: rejection is reported through its fields.
#pragma once

#include <string>

class CArgParser {
public:
    CArgParser();
    virtual ~CArgParser();

    /// Handles one argument: `text` is the argument without its "-" or "/"
    /// prefix, `hadPrefix` tells whether it had one. Reject by setting
    /// m_rejected. The base handler sets m_help for "help" and "h".
    virtual void HandleArg(std::string text, bool hadPrefix);

    /// The usage text, without a final line end.
    virtual std::string Usage();

    /// Walks argv[1..argc-1] once; returns the index of the first rejected
    /// argument, or 0 when every argument was accepted.
    int Parse(int argc, const char* const argv[]);

    bool m_rejected;            ///< set by a handler to reject its argument
    std::string m_programName;  ///< argv[0] after its last "/" or "\"
    bool m_help;                ///< a help switch was seen
    int m_badArgIndex;          ///< argv index of the rejected argument, 0 if none
    int m_argIndex;             ///< argv index of the argument being handled, 0 outside Parse()

protected:
    /// The prefix character of the argument being handled ('-' or '/'), or
    /// '\0' for a plain argument. Lets a handler give back an unknown "/"
    /// argument as a path.
    char m_argPrefix;
};
