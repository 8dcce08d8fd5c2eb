// A test of whole runs of the program, each with -ss, in a folder of its own:
// the fixture of the end-to-end tests that read what a run wrote there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

class CQuietRunTest : public ::testing::Test {
protected:
    /// Runs bitloom -ss with `args` in the test's folder.
    SRunResult Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "-ss");
        return RunBitloom(args, m_dir.Path());
    }
    /// What the run left in the file `name` of the folder, byte for byte
    /// and as text.
    std::string Out(const std::string& name) const { return ReadFileBytes(m_dir.File(name)); }
    std::string TextOut(const std::string& name) const { return FromPlatformText(Out(name)); }

    CTempDir m_dir;
};
