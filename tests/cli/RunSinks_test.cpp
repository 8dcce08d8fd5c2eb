// The sinks of a run as one set: the ones the plan wants, their files opened
// in the order the output set puts them in place, the main data fed first.
#include <gtest/gtest.h>

#include "cli/OutputSet.h"
#include "cli/RunSinks.h"
#include "common/Exceptions.h"
#include "support/RunInputs.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

TEST(RunSinks, FilesOpenMainPreviewMapHeader)
{
    // Each file but the main output lies in a missing folder: the first one
    // opened is the one reported.
    const struct {
        std::vector<std::string> args;
        std::string reported;
    } cases[] = {
        {{"-preview=no/p.png", "-map=no/m", "-oh=no/h.h"}, "no/p.png"},
        {{"-map=no/m", "-oh=no/h.h"}, "no/m"},
        {{"-oh=no/h.h"}, "no/h.h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        CTempDir dir;
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            a.replace(a.find("no/"), 3, dir.File("no/"));
        args.push_back(dir.File("out"));
        const CRunPlan plan(ParsedOptions(dir.File("in.png"), args), 8, 2);
        CTileSet tiles(false, 1);
        CRunSinks sinks(plan, tiles);
        COutputSet outputs;
        try {
            sinks.Open(outputs);
            ADD_FAILURE() << "opened";
        } catch (const CFileException& e) {
            EXPECT_EQ(dir.File(c.reported), e.what());
        }
    }
}

TEST(RunSinks, TheHeaderDeclaresWhatTheMainDataWroteBeforeIt)
{
    CTempDir dir;
    const CRunPlan plan(ParsedOptions(dir.File("in.png"),
                                      {"-oc", "-label=s", "-oh=" + dir.File("s.h"), "-frames=2,1", dir.File("s.c")}),
                        16, 1);
    CTileSet tiles(false, 0);
    CRunSinks sinks(plan, tiles);
    COutputSet outputs;
    sinks.Open(outputs);
    sinks.Take(HandCopy({0x01}), SCopyPlace{{0, false}, 0, 0});
    sinks.Take(HandCopy({0x02}), SCopyPlace{{1, false}, 1, 0});
    sinks.Finish();
    outputs.Commit();
    const std::string header = FromPlatformText(ReadFileBytes(dir.File("s.h")));
    EXPECT_NE(std::string::npos,
              header.find("extern const unsigned char s_0[1];\nextern const unsigned char s_1[1];\n"))
        << header;
    EXPECT_EQ("#include \"s.h\"\nconst unsigned char s_0[1] = {\n  1\n};\nconst unsigned char s_1[1] = {\n  2\n};\n",
              FromPlatformText(ReadFileBytes(dir.File("s.c"))));
}

}  // namespace
