#include "cli/Driver.h"

#include <png.h>
#include <zlib.h>

#include <exception>
#include <iostream>
#include <new>

#include "Version.h"
#include "cli/ConversionRun.h"
#include "cli/ZxOptions.h"
#include "common/Exceptions.h"
#include "common/Platform.h"
#include "input/PngImage.h"
#include "input/RGBAImage.h"
#include "zx/ZxColour.h"
#include "zx/ZxImage.h"

namespace {

void PrintBanner(bool withBuildLines)
{
    std::cout << BITLOOM_NAME " : " BITLOOM_TITLE " v" BITLOOM_VERSION << std::endl;
    std::cout << "Copyright (c) 2026 the Bitloom developers" << std::endl;
    std::cout << std::endl;
    if (!withBuildLines)
        return;
    std::cout << "Built on " __DATE__ " @ " __TIME__ << std::endl;
    std::cout << std::endl;
    std::cout << "Includes the following libraries:" << std::endl;
    std::cout << "  libpng v" PNG_LIBPNG_VER_STRING << std::endl;
    std::cout << "  zlib v" ZLIB_VERSION << std::endl;
}

// `reason`, when given, says what is wrong with an argument: what values are
// valid, or why one that is fine on its own cannot go with the others.
void PrintParameterError(int index, const char* argument, const std::string& reason)
{
    std::cerr << "Error with parameter " << index << ": " << argument;
    if (!reason.empty())
        std::cerr << " (" << reason << ")";
    std::cerr << std::endl;
}

}  // namespace

int RunReportingFailures(const std::function<void()>& conversion)
{
    try {
        conversion();
        return ExitOk;
    } catch (const CFileException& e) {
        std::cerr << "Error accessing file \"" << e.what() << '"' << std::endl;
    } catch (const CPngImage::CPngFileException& e) {
        std::cerr << "Error with input file: " << e.what() << std::endl;
    } catch (const CPngImage::CPngLibException& e) {
        std::cerr << "Error in pnglib: " << e.what() << std::endl;
    } catch (const CRGBAImage::CExBadSize& e) {
        std::cerr << "Error in output image dimensions: " << e.what() << std::endl;
    } catch (const CZxImage::CExUnknownMask& e) {
        std::cerr << "Error - unknown mask: " << e.what() << std::endl;
    } catch (const COutputSizeException& e) {
        std::cerr << "Error in output size: " << e.what() << std::endl;
    } catch (const CWriteException& e) {
        std::cerr << "Error writing " << e.what() << std::endl;
    } catch (const CZxColour::CExClash& e) {
        std::cerr << "Error in picture colours: " << e.what() << std::endl;
    } catch (const std::bad_alloc& e) {
        std::cerr << "Error allocating image memory: " << e.what() << std::endl;
    } catch (const std::exception& e) {
        // Anything else still ends the run with one line and the failure
        // status, not with the runtime's abort.
        std::cerr << "Error: " << e.what() << std::endl;
    }
    return ExitConversionFailed;
}

int BitloomMain(int argc, const char* const argv[])
{
    // Before anything is opened: a file must never become standard error and
    // take in the messages.
    CPlatform::OpenStandardDescriptors();
    CPlatform::PrepareSignals();

    CZxOptions options;
    int badIndex = options.Parse(argc, argv);
    // Arguments that are each fine may still not go together; help and
    // version win over that, as they win over a rejected argument.
    // A value wrong on its own says what is valid, where its switch tells.
    std::string reason = badIndex != 0 ? options.RejectedValueReason() : std::string();
    if (badIndex == 0 && !options.m_help && !options.m_version)
        badIndex = options.CheckCombinations(reason);

    if (!options.m_silent || options.m_version)
        PrintBanner(options.m_version);
    if (options.m_version)
        return ExitOk;

    if (options.m_help || argc <= 1 || options.m_inputFile.empty()) {
        std::cout << options.Usage() << std::endl;
        if (options.m_extendedHelp)
            std::cout << std::endl << options.ExtendedHelp() << std::endl;
        // Help asked for before the bad argument is what the user wanted.
        if (badIndex != 0 && !options.m_help) {
            PrintParameterError(badIndex, argv[badIndex], reason);
            return ExitBadArgument;
        }
        return ExitOk;
    }

    if (badIndex != 0) {
        PrintParameterError(badIndex, argv[badIndex], reason);
        return ExitBadArgument;
    }

    return RunReportingFailures([&options] { RunConversion(options); });
}
