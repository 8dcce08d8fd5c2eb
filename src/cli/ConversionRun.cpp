#include "cli/ConversionRun.h"

#include <iostream>

#include "cli/OutputFile.h"
#include "cli/ZxOptions.h"
#include "common/Exceptions.h"
#include "common/Platform.h"
#include "input/PngImage.h"
#include "input/RGBAImage.h"
#include "zx/ZxImage.h"

void RunConversion(CZxOptions& options)
{
    CPngImage png(options.m_inputFile);
    png.ReadImage();

    int width = png.GetWidth();
    int height = png.GetHeight();
    if (options.m_sizeX >= 1 && options.m_sizeY >= 1) {
        width = options.m_sizeX;
        height = options.m_sizeY;
    }

    CRGBAImage region(width, height);
    region.CopyFrom(png, options.m_posX, options.m_posY);
    png.Close();

    CZxImage zx(width, height);
    zx.m_invertImage = options.m_invertImage;
    zx.m_invertMask = options.m_invertMask;
    zx.m_maskFormat = options.m_maskFormat;
    if (options.m_useMaskColour) {
        for (int i = 0; i < 4; ++i)
            zx.m_maskColour[i] = options.m_maskColour[i];
        zx.m_useMaskColour = true;
    }
    zx.Convert(region);

    zx.m_textOutput = options.m_textOutput;
    zx.m_rightToLeft = options.m_rightToLeft;
    zx.m_upsideDown = options.m_upsideDown;
    zx.m_zigZag = options.m_zigZag;
    zx.SetLeadText(options.m_leadText);
    zx.SetHexOutput(options.m_hexOutput, options.m_hexPrefix);

    // The output stream is an object of its own on standard output's buffer,
    // so the number formatting the writer sets never reaches std::cout.
    COutputFile file;
    std::ostream out(std::cout.rdbuf());
    if (!options.m_toStdout) {
        options.m_outputFile = COutputFile::ChooseName(options.m_inputFile, options.m_outputFile);
        if (!file.Open(options.m_outputFile, options.m_textOutput, options.m_append))
            throw CFileException(options.m_outputFile);
        out.rdbuf(file.Buffer());
        out.clear();
    } else if (!options.m_textOutput) {
        CPlatform::SetBinaryStdout();  // raw bytes, not the platform's text line ends
    }

    out << zx;

    if (options.m_toStdout) {
        if (!out.flush())
            throw CWriteException("standard output");
        return;
    }
    if (!out.flush() || !file.Close())
        throw CWriteException("file \"" + options.m_outputFile + "\"");
}
