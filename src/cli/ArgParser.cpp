/*
 * Splits each argument into prefix and text, publishes prefix and index in fields, then calls the
 * virtual handler, whose verdict comes back through m_rejected.
 */
#include "cli/ArgParser.h"

CArgParser::CArgParser() : m_rejected(false), m_help(false), m_badArgIndex(0), m_argIndex(0), m_argPrefix('\0') {}

CArgParser::~CArgParser() = default;

void CArgParser::HandleArg(std::string text, bool hadPrefix)
{
    if (!hadPrefix)
        return;
    // Other switches pass unrejected here; refusing them is left to an override.
    if (text == "help" || text == "h")
        m_help = true;
}

std::string CArgParser::Usage()
{
    return m_programName + " [-help | -h] : Display Help";
}

int CArgParser::Parse(int argc, const char* const argv[])
{
    if (argc > 0 && argv[0] != nullptr) {
        const std::string path = argv[0];
        const std::string::size_type slash = path.find_last_of("/\\");
        m_programName = slash == std::string::npos ? path : path.substr(slash + 1);
    }

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hadPrefix = arg[0] == '-' || arg[0] == '/';
        m_argPrefix = hadPrefix ? arg[0] : '\0';
        m_argIndex = i;
        // Only one character is stripped: "--help" arrives as "-help", and a lone "-" as empty
        // text.
        HandleArg(std::string(hadPrefix ? arg + 1 : arg), hadPrefix);
        if (m_rejected) {
            // At least 1 here, so 0 stays free to mean success.
            m_badArgIndex = i;
            break;
        }
    }
    m_argPrefix = '\0';
    m_argIndex = 0;
    return m_badArgIndex;
}
