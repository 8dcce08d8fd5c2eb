/*
 * Holds the table of command-line switches, CZxSwitches::Rows(), against the places that repeat
 * it: the shell completion, the README, the manual page, the --help text, the rule table and the
 * parser itself. The checks on source files and on the flag lines of --help run the same way: pull
 * switch names out of text, cut each to its written form with SwitchOf, collect them in a set and
 * compare that with the set taken from the table. Source files are read at run time from the
 * directory BITLOOM_SOURCE_DIR names. The tests share no state, so they may run in any order or
 * alone.
 */
#include "cli/ZxSwitches.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ZxOptions.h"
#include "cli/ZxRules.h"
#include "support/Environment.h"

namespace {

// The switches of the table as written ("-frames=", "--help").
std::set<std::string> TableSwitches()
{
    // A set sorts the names and drops repeats, so the comparisons below depend neither on the
    // order of the rows nor on how often a text mentions a switch.
    std::set<std::string> names;
    for (const SZxSwitch& row : CZxSwitches::Rows())
        names.insert(row.Written());
    return names;
}

// A file of the source tree, or "" with `found` false.
std::string SourceFile(const std::string& name, bool& found)
{
    // Binary mode hands over the bytes as stored, without line-end translation. A file that exists
    // but is empty also gives "", which is why `found` is reported separately.
    std::ifstream in(std::string(BITLOOM_SOURCE_DIR) + "/" + name, std::ios::binary);
    found = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A macro and not a function, because FAIL() and GTEST_SKIP() return from the function they stand
// in; inside a helper they would end only the helper and the test would go on with an empty text.
// It declares `var` and `varFound` in the caller's scope, so it must stand as a statement of its
// own in a test body, with a fresh name each time.
#define READ_SOURCE(var, name)                                                    \
    bool var##Found = false;                                                      \
    const std::string var = SourceFile(name, var##Found);                         \
    if (!var##Found) {                                                            \
        if (InCi())                                                               \
            FAIL() << name << " is not in the source tree, and CI must check it"; \
        GTEST_SKIP() << name << " is not in the source tree";                     \
    }

// "-mask=mb" and "-pos=x,y" name the switches "-mask=" and "-pos=".
std::string SwitchOf(const std::string& word)
{
    // The '=' stays in the result, so a switch that takes a value and a plain flag of the same
    // name remain different entries. A word without '=', such as "--help", comes back whole.
    const std::string::size_type equals = word.find('=');
    return equals == std::string::npos ? word : word.substr(0, equals + 1);
}

// Sets are compared as one line of text so that a failure prints both full lists side by side.
std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// The completion offers every switch of the table and no other, the words of
// the switches whose values come from a set, and file names where a switch
// takes a file.
TEST(ZxSwitches, CompletionFileOffersTheTablesSwitchesAndWords)
{
    READ_SOURCE(script, "packaging/bitloom.bash");
    std::smatch list;
    // The quoted list may run over several lines, since [^'] also matches line breaks. `list`
    // points into `script`, which therefore has to outlive it.
    ASSERT_TRUE(std::regex_search(script, list, std::regex("_bitloom_switches='([^']*)'")));
    std::set<std::string> offered;
    std::istringstream words(list[1].str());
    for (std::string word; words >> word;)
        offered.insert(word);
    EXPECT_EQ(Joined(TableSwitches()), Joined(offered));

    // The value words: "    name) printf '%s\n' w1 w2 ;;", file names: "a | b) return 2 ;;".
    const std::string::size_type start = script.find("_bitloom_values()");
    ASSERT_NE(std::string::npos, start);
    // Cutting the text at the first "esac" keeps the patterns below from matching case arms of
    // other functions in the script.
    const std::string values = script.substr(start, script.find("esac", start) - start);
    std::set<std::string> files;
    std::smatch fileLine;
    // Only the first arm that returns 2 is read, so the script has to name the file switches
    // together in a single arm.
    ASSERT_TRUE(std::regex_search(values, fileLine, std::regex("\n *([a-z0-9 |]+)\\) return 2 ;;")));
    std::istringstream fileNames(fileLine[1].str());
    for (std::string name; fileNames >> name;) {
        // The bars of "a | b" come out as words of their own and are dropped; this relies on
        // blanks around each bar.
        if (name != "|")
            files.insert(name);
    }
    std::set<std::string> tableFiles;
    for (const SZxSwitch& row : CZxSwitches::Rows()) {
        // The script's arms name a switch without its '=', so the last character goes. For a row
        // without a value this cuts a letter instead, but `listed` is then false and the shortened
        // name is not searched for.
        const std::string name = std::string(row.name).substr(0, std::string(row.name).size() - 1);
        if (row.kind == EZxValue::File)
            tableFiles.insert(name);
        std::string expected;
        // Each word gets a blank in front because the captured text begins right after the printf
        // format: words w1 and w2 give " w1 w2" on both sides.
        for (const std::string& word : CZxSwitches::CompletionWords(row))
            expected += " " + word;
        std::smatch line;
        // The name goes into the pattern unescaped, so it must hold no regex metacharacters. A row
        // with no arm counts as "", which makes a missing arm right only for a switch that has no
        // words to offer.
        const bool listed = row.TakesValue() &&
                            std::regex_search(values, line, std::regex("\n *" + name + "\\) printf '%s\\\\n'(.*) ;;"));
        SCOPED_TRACE(row.Written());
        EXPECT_EQ(expected, listed ? line[1].str() : "");
    }
    EXPECT_EQ(Joined(tableFiles), Joined(files));
}

// README's switch tables: the first cell of every row names switches.
TEST(ZxSwitches, ReadmeNamesTheTablesSwitches)
{
    READ_SOURCE(readme, "README.md");
    std::set<std::string> named;
    std::istringstream lines(readme);
    // Takes code spans that begin with a dash, so other code in the cell is passed over. It is a
    // named object because the iterator below keeps a pointer to it.
    const std::regex code("`(-[^`]*)`");
    for (std::string line; std::getline(lines, line);) {
        // Heading and separator rows of a table do not begin with a code span and drop out here. A
        // line shorter than three characters just compares unequal.
        if (line.compare(0, 3, "| `") != 0)
            continue;
        // The text between the first two bars: in "| `-oc` | text" the second bar is at 8, so 7
        // characters from index 1 give " `-oc` ".
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        // One cell may name several switches, for example two spellings of the same one.
        for (std::sregex_iterator it(cell.begin(), cell.end(), code), end; it != end; ++it) {
            const std::string word = SwitchOf((*it)[1].str());
            if (word != "-")  // the input name that reads standard input
                named.insert(word);
        }
    }
    EXPECT_EQ(Joined(TableSwitches()), Joined(named));
}

// The manual page's OPTIONS: the line after each ".TP" that names switches.
TEST(ZxSwitches, ManualPageNamesTheTablesSwitches)
{
    READ_SOURCE(page, "doc/bitloom.1.in");
    // The newline in front ties the heading to the start of a line.
    const std::string::size_type start = page.find("\n.SH OPTIONS");
    ASSERT_NE(std::string::npos, start);
    // The search for the next heading starts one past this one's newline, or it would find the
    // same heading again. If OPTIONS is the last section, the count becomes huge and substr stops
    // at the end of the page.
    std::istringstream lines(page.substr(start + 1, page.find("\n.SH ", start + 1) - start));
    std::set<std::string> named;
    bool afterTp = false;
    for (std::string line; std::getline(lines, line);) {
        if (afterTp) {
            std::istringstream words(line);
            for (std::string word; words >> word;) {
                // The page writes a dash as "\-", so font macros and value names, which do not
                // begin that way, are skipped.
                if (word.compare(0, 2, "\\-") != 0)
                    continue;
                // Replaces each escaped dash in the word: "\-\-help" becomes "--help".
                const std::string plain = std::regex_replace(word, std::regex("\\\\-"), "-");
                if (plain != "-")  // the input name that reads standard input
                    named.insert(SwitchOf(plain));
            }
        }
        // Has to come last in the loop, so that the flag tells the next line about this one.
        afterTp = line.compare(0, 3, ".TP") == 0;
    }
    EXPECT_EQ(Joined(TableSwitches()), Joined(named));
}

// --help lists the switches from -frames= on, each with one flag line, in
// the table's order; a row without a line of its own shares another's.
TEST(ZxSwitches, ExtendedHelpListsTheTablesSwitches)
{
    CZxOptions options;
    const std::string block = options.ExtendedHelp();
    bool listing = false;
    std::string::size_type last = 0;
    for (const SZxSwitch& row : CZxSwitches::Rows()) {
        SCOPED_TRACE(row.Written());
        // Once "-frames=" has been seen this stays true for all later rows, so the position of
        // that row in the table decides which rows need help text.
        listing = listing || row.Written() == "-frames=";
        if (!listing) {
            EXPECT_EQ(nullptr, row.help) << "the usage text lists the switches before -frames=";
            continue;
        }
        if (row.help == nullptr) {
            ASSERT_NE(nullptr, row.sameAs) << "a switch of --help without a line";
            continue;
        }
        // The newline and the two blanks pin the label to the start of a flag line; otherwise a
        // mention inside another description, such as "With -otap=:", could be found first.
        const std::string start = std::string("\n  ") + row.label;
        const std::string::size_type at = block.find(start);
        ASSERT_NE(std::string::npos, at) << block;
        // The comparison is strict, so two rows with the same label fail too: both searches end at
        // the same position. Starting from 0 works because a heading line precedes the first flag.
        EXPECT_LT(last, at) << "out of the table's order";
        last = at;
        // An optional part is cut before the comparison: "-zx0[=v1|back]" gives "-zx0", while
        // "-frames=c,r" has no bracket and is shortened by SwitchOf to "-frames=".
        EXPECT_EQ(row.Written(), SwitchOf(std::string(row.label).substr(0, std::string(row.label).find('['))));
    }
    // Every flag line there belongs to a row (or is the "-" input name).
    std::set<std::string> lines;
    // The loop above went from rows to lines; this goes back from lines to rows, to catch a line
    // that no row accounts for.
    std::istringstream in(block.substr(0, block.find("\nExamples:")));
    for (std::string line; std::getline(in, line);) {
        // Continuation lines are indented further and do not match. The switch ends at the first
        // blank or '[': in "  -zx0[=v1|back]" the bracket is at 6, so 4 characters from index 2
        // give "-zx0".
        if (line.compare(0, 3, "  -") == 0)
            lines.insert(SwitchOf(line.substr(2, line.find_first_of(" [", 2) - 2)));
    }
    lines.erase("-");
    std::set<std::string> withHelp;
    for (const SZxSwitch& row : CZxSwitches::Rows()) {
        if (row.help)
            withHelp.insert(row.Written());
    }
    EXPECT_EQ(Joined(withHelp), Joined(lines));
}

// The block exactly as --help prints it, for a program started as tool.exe.
TEST(ZxSwitches, ExtendedHelpTextIsExact)
{
    CZxOptions options;
    // The examples below must show "tool.exe" alone, so this also checks that the directory is
    // taken off the program's path.
    const char* argv[] = {"C:\\bin\\tool.exe"};
    options.Parse(1, argv);
    // The whole block is compared, so a changed label, help line or example in the table needs the
    // same change here. The text ends without a newline.
    EXPECT_EQ(
        "Sheet, order and output flags:\n"
        "  -frames=c,r     Convert a grid of c by r frames (1..4096 each), row by row\n"
        "  -shift=n        Write n pre-shifted copies of every frame (2, 4 or 8)\n"
        "  -order=<order>  Byte order: rows (default), cols, cells, screen or rcs\n"
        "  -attr=n         Attribute lines of value n (0..255) after every copy\n"
        "  -cellh=n        Attribute cells of n rows: 8 (default), 4, 2 or 1\n"
        "  -aorder=<order> Attribute line order: rows, cols, cells or screen\n"
        "                  (default: as the bitmap's order)\n"
        "  -aplace=<place> Attribute lines after each copy (copy, default)\n"
        "                  or after the last copy (end)\n"
        "  -oattr=FILE     Write the attribute lines to FILE instead\n"
        "  -label=NAME     Label line before each copy (text), or the C array name\n"
        "  -oc             Output as C source: one const unsigned char array per copy\n"
        "  -bright=n       Bitmap bit 1 when brightness >= n (0..256, default 128)\n"
        "  -alpha=n        Mask bit 1 when alpha <= n (0..255, default 128)\n"
        "  -preview=FILE   Also write a PNG picture of the converted planes\n"
        "  -clear          Bitmap bit 0 wherever the mask bit is 1\n"
        "  -mirror         Mirror every frame left to right before converting it\n"
        "  -colour         Bitmap and attributes from the picture's colours (or -color)\n"
        "  -paper=n        With -colour: a cell holding colour n (0..7) takes it as paper\n"
        "  -clash=<mode>   With -colour, a cell one attribute cannot show: warn\n"
        "                  (default), error (nothing is written) or ignore\n"
        "  -fit=<mode>     With -colour, how a cell's colours are chosen: count\n"
        "                  (default, the most pixels) or error (the least error)\n"
        "  -dither=<name>  Dither the bitmap: none (default), floyd, atkinson, jjn,\n"
        "                  stucki, burkes, sierra, sierra2, sierralite (error\n"
        "                  diffusion), bayer2, bayer4 or bayer8 (ordered)\n"
        "  -serpentine     With error diffusion: rows alternate direction\n"
        "  -diffuse=n      With error diffusion: pass on n% of each error (1..100)\n"
        "  -unique         Write a frame that repeats an earlier frame only once\n"
        "  -map=FILE       Also write the map: every frame's number among those written\n"
        "  -zx0[=v1|back]  Every copy as one ZX0 stream (v1: classic, back: backwards)\n"
        "  -table          After the copies, a table of their addresses and sizes\n"
        "  -oh=FILE        With -oc: also write a C header declaring the arrays\n"
        "  -otap=NAME      Output as a tape file of one CODE block NAME (1..10 chars)\n"
        "  -org=n          With -otap=: load address (default 32768, 16384 for screens)\n"
        "  -loader         With -otap=: a BASIC loader before the block, for LOAD \"\"\n"
        "  --help          Display Help with this list\n"
        "  --version       Display Version information only, as -ver\n"
        "  -               As input name: read the PNG from standard input\n"
        "\n"
        "Examples:\n"
        "  tool.exe -frames=4,1 -shift=8 -mask=mb -otxt -label=walk walk.png walk.asm\n"
        "  tool.exe -preview=check.png -frames=8,2 -mirror -mask=mb sheet.png\n"
        "  tool.exe -oc -oh=ship.h -order=cols -clear -mask=mb ship.png ship.c\n"
        "  tool.exe -order=cells -bright=100 -alpha=0 font.png font.bin\n"
        "  tool.exe -order=screen -colour title.png title.scr\n"
        "  tool.exe -order=cells -colour -paper=0 -clash=error font.png font.bin\n"
        "  tool.exe -frames=32,24 -colour -unique -map=level.map -otxt -label=tile level.png tiles.asm\n"
        "  tool.exe -order=rcs -colour -zx0 title.png title.zx0\n"
        "  tool.exe -oc -oh=walk.h -table -frames=4,1 -mask=mb walk.png walk.c\n"
        "  tool.exe -order=screen -colour -otap=title -org=16384 title.png title.tap\n"
        "  tool.exe -order=screen -attr=7 mono.png mono.scr\n"
        "  tool.exe -frames=8,8 -size=16,16 -colour -cellh=2 -aorder=cols -aplace=end tiles.png tiles.bin\n"
        "  tool.exe -order=screen -colour -oattr=title.att title.png title.bin\n"
        "  tool.exe -order=screen -colour -otap=title -loader title.png title.tap\n"
        "  tool.exe -order=screen -colour -fit=error art.png art.scr\n"
        "  tool.exe -order=screen -colour -dither=floyd photo.png photo.scr\n"
        "  tool.exe -order=screen -colour -dither=jjn -serpentine photo.png photo.scr\n"
        "  tool.exe -dither=atkinson -diffuse=75 -bright=120 sketch.png sketch.bin\n"
        "  convert art.gif png:- | tool.exe -ostd -otxt -",
        options.ExtendedHelp());
}

// The examples are numbered 1, 2, ... without gaps or doubles, and every
// switch they use is one of the table's.
TEST(ZxSwitches, ExamplesAreNumberedAndUseTableSwitches)
{
    std::set<int> places;
    int examples = 0;
    const std::set<std::string> table = TableSwitches();
    for (const SZxSwitch& row : CZxSwitches::Rows()) {
        if (!row.example)
            continue;
        ++examples;
        places.insert(row.exampleAt);
        std::istringstream words(row.example);
        for (std::string word; words >> word;) {
            // Words from >> are never empty, so the first character exists. File names and the
            // program's own words are not looked up.
            if (word[0] == '-') {
                SCOPED_TRACE(row.example);
                EXPECT_EQ(1u, table.count(SwitchOf(word))) << word;
            }
        }
    }
    // The three checks work together: as many places as examples rules out doubles, and a lowest
    // place of 1 with a highest equal to the count rules out gaps. Places 1, 2 and 4 pass the
    // first two but fail the last, as 4 is not 3.
    EXPECT_EQ(static_cast<std::size_t>(examples), places.size());
    EXPECT_EQ(1, *places.begin());
    EXPECT_EQ(examples, *places.rbegin());
}

// The rules speak of switches of the table, and the plain arguments.
TEST(ZxSwitches, RulesNameTableSwitches)
{
    const std::set<std::string> table = TableSwitches();
    for (const SZxRule& rule : CZxRules::Rows()) {
        SCOPED_TRACE(rule.reason);
        const std::string arg = rule.arg;
        // The lookup wants the written form, so a rule about a value switch must carry its '='.
        // "input" is accepted only on this side and "output" only on the other.
        EXPECT_TRUE(table.count(arg) == 1 || arg == "input") << arg;
        // `other` may list several names separated by '|', and each is looked up by itself. An
        // empty string yields no names and so nothing to check.
        std::istringstream others(rule.other);
        for (std::string other; std::getline(others, other, '|');)
            EXPECT_TRUE(table.count(other) == 1 || other == "output") << other;
    }
}

// A row's kind reads its value: the ranges, words and names of the table.
TEST(ZxSwitches, RowsReadTheirValuesByKind)
{
    // The values sit at the edges of what a kind takes: 7 and 8 for a colour, 10 and 11 characters
    // for a tape name, two numbers against one or three for a grid. "-shift=04" shows that a
    // leading zero is read as the plain number.
    const struct {
        const char* arg;
        bool accepted;
    } cases[] = {
        {"-shift=4", true},         {"-shift=04", true},          {"-shift=6", false},  {"-paper=7", true},
        {"-paper=8", false},        {"-order=rcs", true},         {"-order=", false},   {"-zx0=back", true},
        {"-zx0=v2", false},         {"-frames=2,3", true},        {"-frames=2", false}, {"-frames=2,3,4", false},
        {"-otap=ABCDEFGHIJ", true}, {"-otap=ABCDEFGHIJK", false}, {"-label=_a1", true}, {"-label=1a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        // A new object for each case, so that an index kept from an earlier argument cannot show
        // up in a later one.
        CZxOptions options;
        const char* argv[] = {"prog", c.arg};
        EXPECT_EQ(c.accepted ? 0 : 1, options.Parse(2, argv));
        // "-zx0=" keeps its last index as "-zx0", like "-color" as "-colour".
        const std::string key = SwitchOf(c.arg) == "-zx0=" ? "-zx0" : SwitchOf(c.arg);
        // The switch is argv[1], so an accepted one has last index 1; a refused one must leave the
        // index at 0.
        EXPECT_EQ(c.accepted ? 1 : 0, options.LastIndex(key));
    }
}

// Every value switch from -frames= on says what is valid, in words that
// match what it takes: each of its words, its range; none before -frames=
// does, so their lines stay as they were.
TEST(ZxSwitches, ValueSwitchesFromFramesOnSayWhatIsValid)
{
    bool fromFrames = false;
    for (const SZxSwitch& row : CZxSwitches::Rows()) {
        SCOPED_TRACE(row.Written());
        fromFrames = fromFrames || row.Written() == "-frames=";
        // A flag without a value has nothing to describe, so its text must be null wherever it
        // stands in the table.
        if (!fromFrames || !row.TakesValue()) {
            EXPECT_EQ(nullptr, row.valid);
            continue;
        }
        // Has to stop the test, since building a std::string from a null pointer is undefined.
        ASSERT_NE(nullptr, row.valid);
        const std::string valid = row.valid;
        // A plain substring search, which leaves the order of the words and the text between them
        // free.
        for (const std::string& word : row.WordList())
            EXPECT_NE(std::string::npos, valid.find(word)) << valid;
        // The text must match as a whole: low 0 and high 7 allow only "a number from 0 to 7".
        // Number rows that have a word list are covered by the loop above instead.
        if (row.kind == EZxValue::Number && row.words == nullptr) {
            EXPECT_EQ("a number from " + std::to_string(row.low) + " to " + std::to_string(row.high), valid);
        }
        // Here the range only has to occur somewhere, which leaves room to say that two numbers
        // are needed.
        if (row.kind == EZxValue::NumberPair) {
            EXPECT_NE(std::string::npos,
                      valid.find("from " + std::to_string(row.low) + " to " + std::to_string(row.high)))
                << valid;
        }
    }
    // Without this, a table that had lost its "-frames=" row could pass with none of the checks on
    // valid texts having run.
    EXPECT_TRUE(fromFrames);
}

}  // namespace
