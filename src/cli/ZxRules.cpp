#include "cli/ZxRules.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "cli/ZxOptions.h"
#include "cli/ZxSwitches.h"
#include "common/Platform.h"

namespace {

bool OrderIsScreen(const CZxOptions& o)
{
    return o.m_order == EZxOrder::Screen;
}

bool OrderIsRcs(const CZxOptions& o)
{
    return o.m_order == EZxOrder::Rcs;
}

// -aorder= with a screen order, but not the screen's own attribute order.
bool RcsWithAttrOrder(const CZxOptions& o)
{
    return OrderIsRcs(o) && o.m_attrOrder != EZxAttrOrder::Screen;
}

bool ScreenWithAttrOrder(const CZxOptions& o)
{
    return OrderIsScreen(o) && o.m_attrOrder != EZxAttrOrder::Screen;
}

// -aorder=screen without the screen order and cells of one row.
bool ScreenAttrOrderAlone(const CZxOptions& o)
{
    return o.m_attrOrder == EZxAttrOrder::Screen && (o.m_order != EZxOrder::Screen || o.m_cellHeight != 1);
}

bool FormIsTape(const CZxOptions& o)
{
    return o.Form() == EZxForm::Tape;
}

bool ReadsStandardInput(const CZxOptions& o)
{
    return o.m_inputFile == "-";
}

bool FormIsText(const CZxOptions& o)
{
    return o.Form() == EZxForm::Text;
}

bool Dithers(const CZxOptions& o)
{
    return o.m_dither != EZxDither::None;
}

bool CountsWhileDithering(const CZxOptions& o)
{
    return o.m_fit == EZxFit::Count && Dithers(o);
}

bool DiffusesNoError(const CZxOptions& o)
{
    SZxDither dither;
    dither.method = o.m_dither;
    return !dither.Diffuses();
}

constexpr SZxRule Needs(const char* arg, const char* other, const char* reason)
{
    return SZxRule{arg, EZxRule::Needs, other, reason};
}

constexpr SZxRule Excludes(const char* arg, const char* other, const char* reason)
{
    return SZxRule{arg, EZxRule::Excludes, other, reason};
}

constexpr SZxRule OwnFile(const char* arg, const char* other, const char* reason)
{
    return SZxRule{arg, EZxRule::OwnFile, other, reason};
}

// Tried in this order; the first that applies is reported.
const std::vector<SZxRule> kRules = {
    Needs("-paper=", "-colour", "-paper= needs -colour"),
    Needs("-clash=", "-colour", "-clash= needs -colour"),
    Excludes("-colour", "-attr=", "-colour takes the attributes from the picture, not -attr="),
    Excludes("-colour", "-shift=", "pre-shifted copies straddle colour cells: -colour takes no -shift="),
    Excludes("-colour", "-bright=", "-colour sets bits by colour: it takes no -bright="),
    Needs("-fit=", "-colour", "-fit= needs -colour"),
    Excludes("-fit=", "-dither=", "dithering fits cells by error: -dither= takes no -fit=count")
        .When(CountsWhileDithering),
    Needs("-serpentine", "", "-serpentine needs an error-diffusion -dither=").When(DiffusesNoError),
    Needs("-diffuse=", "", "-diffuse= needs an error-diffusion -dither=").When(DiffusesNoError),
    Excludes("-clash=", "-dither=", "a dithered picture has no clashes: -dither= takes no -clash=").When(Dithers),
    Excludes("-order=", "-frames=|-shift=", "-order=rcs is one whole screen: no -frames= or -shift=").When(OrderIsRcs),
    Excludes("-order=", "-frames=|-shift=", "-order=screen is one whole screen: no -frames= or -shift=")
        .When(OrderIsScreen),
    Needs("-cellh=", "-colour|-attr=", "-cellh= needs -colour or -attr="),
    Needs("-aorder=", "-colour|-attr=", "-aorder= needs -colour or -attr="),
    Needs("-aplace=", "-colour|-attr=", "-aplace= needs -colour or -attr="),
    Needs("-oattr=", "-colour|-attr=", "-oattr= needs -colour or -attr="),
    Excludes("-order=", "-aorder=", "-order=rcs writes its attributes row by row: no -aorder=").When(RcsWithAttrOrder),
    Excludes("-order=", "-aorder=", "-order=screen writes its attributes row by row: no -aorder=")
        .When(ScreenWithAttrOrder),
    Needs("-aorder=", "", "-aorder=screen needs -order=screen and -cellh=1").When(ScreenAttrOrderAlone),
    Excludes("-oattr=", "-aplace=", "the attributes go to one place: -oattr= or -aplace="),
    Excludes("-oattr=", "-otap=", "a tape holds one block: -oattr= takes no -otap=").When(FormIsTape),
    Excludes("-oattr=", "-zx0", "-oattr= writes its attributes unpacked: it takes no -zx0"),
    Needs("-label=", "-otxt|-oc", "labels need -otxt or -oc"),
    Needs("input", "output|-ostd", "standard input needs an output name or -ostd").When(ReadsStandardInput),
    // The files a run writes besides its output must each be a file of their
    // own: neither the input, nor the output, nor one another.
    OwnFile("-preview=", "", "the preview needs a file of its own"),
    OwnFile("-map=", "-preview=", "the map needs a file of its own").NamingItself(),
    OwnFile("-oh=", "-preview=|-map=", "the header needs a file of its own"),
    OwnFile("-oattr=", "-preview=|-map=|-oh=", "the attribute file needs a file of its own"),
    Needs("-table", "-label=", "a table in text needs -label=").When(FormIsText),
    Needs("-oh=", "-oc", "a header needs -oc"),
    Needs("-org=", "-otap=", "-org= needs -otap="),
    Needs("-loader", "-otap=", "a loader needs -otap="),
};

std::vector<std::string> Split(const char* list)
{
    std::vector<std::string> parts;
    std::istringstream in(list);
    for (std::string part; std::getline(in, part, '|');)
        parts.push_back(part);
    return parts;
}

// A switch is in effect when it was given; of the switches that choose the
// output form, only the last one given is. "output" is a named output file.
bool InEffect(const CZxOptions& o, const std::string& name)
{
    if (name == "output")
        return !o.m_outputFile.empty();
    const SZxSwitch* row = CZxSwitches::Find(name);
    if (row == nullptr || !row->choosesForm)
        return o.LastIndex(name) != 0;
    for (const SZxSwitch& other : CZxSwitches::Rows()) {
        if (other.choosesForm && o.LastIndex(other.Written()) > o.LastIndex(name))
            return false;
    }
    return o.LastIndex(name) != 0;
}

// The folder part of a file name and the name within it. The folder keeps
// its last separator only where it is a root ("/", "C:\"), since a folder
// name that ends in one cannot be looked up everywhere.
std::pair<std::string, std::string> SplitName(const std::string& name)
{
    const std::string::size_type slash = name.find_last_of(CPlatform::PathSeparators());
    if (slash == std::string::npos)
        return {".", name};
    std::string folder = name.substr(0, slash);
    if (folder.empty() || folder.back() == ':')
        folder = name.substr(0, slash + 1);
    return {folder, name.substr(slash + 1)};
}

// Whether two names reach one file: the same name, the same existing file, or
// (for files that do not exist yet, such as an output this run creates) the
// same name in the same folder, each after following its links to where they
// end (a dangling link names the file it would create). A link loop reaches
// no file; writing it fails on its own.
bool NamesSameFile(const std::string& a, const std::string& b)
{
    if (a == b || CPlatform::SameFile(a, b))
        return true;
    std::string endA, endB;
    if (!CPlatform::ResolveLinks(a, endA) || !CPlatform::ResolveLinks(b, endB))
        return false;
    if (endA == endB || CPlatform::SameFile(endA, endB))
        return true;
    const std::pair<std::string, std::string> first = SplitName(endA);
    const std::pair<std::string, std::string> second = SplitName(endB);
    return first.second == second.second && CPlatform::SameFile(first.first, second.first);
}

// The index of the argument that the rule's file meets (the later of the
// two), or 0 when it is a file of its own.
int FileClash(const CZxOptions& o, const SZxRule& rule)
{
    const std::string& name = o.LastValue(rule.arg);
    const int index = o.LastIndex(rule.arg);
    const int inputIndex = o.LastIndex("input");
    const bool stdinInput = o.m_inputFile == "-";  // compared with what descriptor 0 reads
    if (name == o.m_inputFile ||
        (stdinInput ? CPlatform::IsStandardInput(name) : CPlatform::SameFile(name, o.m_inputFile)))
        return std::max(index, inputIndex);
    const std::string output = o.OutputName();
    // A default output name comes from the input name.
    const int outputIndex = o.LastIndex("output") != 0 ? o.LastIndex("output") : inputIndex;
    if (!output.empty() && NamesSameFile(name, output))
        return std::max(index, outputIndex);
    for (const std::string& other : Split(rule.other)) {
        const int otherIndex = o.LastIndex(other);
        if (otherIndex != 0 && NamesSameFile(name, o.LastValue(other)))
            return std::max(index, otherIndex);
    }
    return 0;
}

// The argument a rule names, or 0 when it does not apply.
int Applies(const CZxOptions& o, const SZxRule& rule)
{
    const int index = o.LastIndex(rule.arg);
    if (index == 0 || (rule.when != nullptr && !rule.when(o)))
        return 0;
    const std::vector<std::string> others = Split(rule.other);
    switch (rule.kind) {
    case EZxRule::Needs:
        for (const std::string& other : others) {
            if (InEffect(o, other))
                return 0;
        }
        return index;
    case EZxRule::Excludes: {
        // The line went wrong at the later of the switch and the first of
        // the others given.
        int first = 0;
        for (const std::string& other : others) {
            const int at = o.LastIndex(other);
            if (at != 0 && (first == 0 || at < first))
                first = at;
        }
        return first == 0 ? 0 : std::max(index, first);
    }
    case EZxRule::OwnFile: {
        const int clash = FileClash(o, rule);
        return clash == 0 || !rule.namesItself ? clash : index;
    }
    }
    return 0;
}

}  // namespace

const std::vector<SZxRule>& CZxRules::Rows()
{
    return kRules;
}

int CZxRules::Check(const CZxOptions& options, std::string& reason)
{
    reason.clear();
    for (const SZxRule& rule : kRules) {
        if (const int index = Applies(options, rule)) {
            reason = rule.reason;
            return index;
        }
    }
    return 0;
}
