/*
 * Checks how CArgParser walks an argument list: it takes the program name from the first entry,
 * strips one prefix character from each later one and passes the text to HandleArg. A recording
 * subclass keeps what the handler received and can reject one text to stop the walk. Parse must
 * run before the parser's fields are looked at.
 */
#include "cli/ArgParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call of the handler and rejects one chosen text.
class CRecordingParser : public CArgParser {
public:
    // The default reject text must be one that no test passes; an empty one would reject "-" and
    // "/", which reach the handler as empty text.
    explicit CRecordingParser(std::string rejectText = "\x01") : m_rejectText(std::move(rejectText)) {}
    void HandleArg(std::string text, bool hadPrefix) override
    {
        // Recorded before the rejection check, so the rejected argument is in m_calls too.
        m_calls.push_back((hadPrefix ? "+" : "=") + text);
        CArgParser::HandleArg(text, hadPrefix);
        if (text == m_rejectText)
            m_rejected = true;
    }
    std::vector<std::string> m_calls;

private:
    std::string m_rejectText;
};

// Unlike main's argv, this array has no null pointer at its end, so Parse has to go by the count.
int ParseArgs(CArgParser& parser, const std::vector<const char*>& args)
{
    return parser.Parse(static_cast<int>(args.size()), args.data());
}

TEST(ArgParser, ProgramNameIsTextAfterLastSlashOrBackslash)
{
    const struct {
        const char* argv0;
        const char* name;
    } cases[] = {
        {"C:\\bin\\tool.exe", "tool.exe"},
        {"a/b\\prog", "prog"},
        {"prog", "prog"},
        {"/usr/bin/", ""},
        {"", ""},
        {"a\\b/c", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv0);
        CArgParser parser;
        EXPECT_EQ(0, ParseArgs(parser, {c.argv0}));
        EXPECT_EQ(c.name, parser.m_programName);
    }
}

TEST(ArgParser, StripsExactlyOnePrefixCharacter)
{
    CRecordingParser parser;
    ParseArgs(parser, {"p", "--x", "-", "/", "plain", "", "/abs/path", "-Mixed"});
    // "--x" loses one dash and keeps the other; "/abs/path" counts as prefixed and loses its
    // slash.
    const std::vector<std::string> expected = {"+-x", "+", "+", "=plain", "=", "+abs/path", "+Mixed"};
    EXPECT_EQ(expected, parser.m_calls);
}

TEST(ArgParser, StopsAtFirstRejectedArgument)
{
    CRecordingParser parser("bad");
    // The result is the argv index, with the program name at 0: "-bad" is 3.
    EXPECT_EQ(3, ParseArgs(parser, {"p", "a", "b", "-bad", "-h", "c"}));
    EXPECT_EQ(3, parser.m_badArgIndex);
    EXPECT_TRUE(parser.m_rejected);
    EXPECT_FALSE(parser.m_help) << "arguments after the rejected one are never handled";
    EXPECT_EQ(3u, parser.m_calls.size());
}

TEST(ArgParser, BaseHandlerKnowsOnlyExactHelpSwitches)
{
    // "--help" fails because stripping one dash leaves "-help".
    const struct {
        const char* arg;
        bool help;
    } cases[] = {
        {"/h", true},      {"-h", true},    {"/help", true}, {"-help", true},    {"-HELP", false},
        {"--help", false}, {"help", false}, {"-hx", false},  {"-helpme", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        CArgParser parser;
        EXPECT_EQ(0, ParseArgs(parser, {"p", c.arg})) << "the base handler never rejects";
        EXPECT_EQ(c.help, parser.m_help);
    }
}

TEST(ArgParser, HelpDoesNotStopTheWalk)
{
    CRecordingParser parser;
    ParseArgs(parser, {"p", "-h", "x"});
    EXPECT_TRUE(parser.m_help);
    EXPECT_EQ(2u, parser.m_calls.size());
}

TEST(ArgParser, NoArgumentsStillSetsProgramName)
{
    CRecordingParser parser;
    EXPECT_EQ(0, ParseArgs(parser, {"dir/tool"}));
    EXPECT_TRUE(parser.m_calls.empty());
    EXPECT_EQ("tool", parser.m_programName);
}

TEST(ArgParser, BaseUsageIsOneLine)
{
    CArgParser parser;
    // Usage starts with the program name, which Parse sets.
    ParseArgs(parser, {"x/tool"});
    EXPECT_EQ("tool [-help | -h] : Display Help", parser.Usage());
}

}  // namespace
