// What one conversion run will do, worked out once from the options and the
// picture's size before anything is taken or opened: the grid of frames and
// their size, the copies of each frame and the names they are written under,
// the output form and number form, the files of the run and which outputs
// are wanted. Check() refuses, before any memory is taken, a frame or preview
// that cannot be made. The plan holds numbers and names only; it reads no
// file and prints nothing.
#pragma once

#include <cstdint>
#include <string>

#include "pack/Zx0Format.h"
#include "zx/ZxLineOrder.h"
#include "zx/ZxNumberForm.h"
#include "zx/ZxWriter.h"

class CZxOptions;

class CRunPlan {
public:
    CRunPlan(const CZxOptions& options, std::int32_t pictureWidth, std::int32_t pictureHeight);

    /// Throws CRGBAImage::CExBadSize for a whole screen of another size, for
    /// shifted copies wider than an int counts pixels, and for a preview no
    /// PNG can hold; std::length_error when, without -unique, the map cannot
    /// number every frame; CMemoryException (a std::bad_alloc that says what
    /// needs how much) when a frame's raster, planes, copy and the preview's
    /// share cannot be held at once. A frame size below 1 is left for the
    /// raster to report.
    void Check() const;
    /// The bytes Check() asks the memory guard for, with `decodedBytes` of
    /// the decoded picture held now (one frame lets them go first).
    std::uint64_t MemoryNeed(std::uint64_t decodedBytes) const;
    /// The most bytes one ZX0 stream of the run packs: the largest copy as
    /// raw output gives it, or the attribute block written after the copies.
    std::uint64_t LargestPackedBytes() const;
    /// What Check() says when `need` bytes cannot be had: "a picture of W by
    /// H pixels needs N GiB", the frame's size and `need` rounded up to GiB.
    std::string MemoryMessage(std::uint64_t need) const;
    /// The preview picture's width and height in pixels (saturated).
    std::uint64_t PreviewWidth() const;
    std::uint64_t PreviewHeight() const;

    /// "Warning: frames of ..." when a grid whose frame size comes from the
    /// picture leaves columns or rows of it unused; empty otherwise.
    std::string UnusedPictureWarning() const;

    bool ValidSize() const { return m_width >= 1 && m_height >= 1; }
    /// The picture position of frame k's top left corner (frames row by row).
    std::int64_t FrameX(std::uint64_t k) const { return m_posX + static_cast<std::int64_t>(k % m_columns) * m_width; }
    std::int64_t FrameY(std::uint64_t k) const { return m_posY + static_cast<std::int64_t>(k / m_columns) * m_height; }
    /// The label or array name of copy `copy` of tile `tile`; empty when the
    /// copies are not named.
    std::string Label(std::uint64_t tile, int copy) const;
    /// The label or array name of the attribute block: NAME_attr, or empty
    /// when the copies are not named.
    std::string AttrLabel() const { return m_baseName.empty() ? std::string() : m_baseName + "_attr"; }

    // The grid and the frames.
    int m_columns;           ///< frames to a row of the grid (1 without -frames=)
    int m_rows;              ///< rows of the grid
    int m_previewColumns;    ///< the preview's grid columns: -frames= columns, 0 without
    std::uint64_t m_frames;  ///< m_columns * m_rows
    int m_width;             ///< pixels of a frame, from -size= or the picture split by the grid
    int m_height;
    std::int64_t m_posX;  ///< -pos=: the first frame's corner in the picture
    std::int64_t m_posY;
    int m_shift;   ///< -shift= copies, 0 without
    int m_copies;  ///< copies per frame: m_shift, or 1
    bool m_colour;
    int m_attr;                ///< -attr=, -1 without
    int m_cellHeight;          ///< rows of an attribute cell
    EZxAttrOrder m_attrOrder;  ///< -aorder=, Follow without
    bool m_attrsAtEnd;         ///< -aplace=end: the attribute block after the last copy
    std::string m_attrFile;    ///< -oattr=: the attribute block's file, empty without
    bool m_attrsApart;         ///< the copies' arrays hold their bitmaps alone

    // The form and the names.
    EZxForm m_form;
    bool m_textForm;  ///< text or C: the main output and the map are text files
    EZxOrder m_order;
    SZxNumberForm m_numberForm;  ///< the lead text as the writers put it (CZxImage::LeadText)
    std::string m_baseName;      ///< -label=, or for C output the input's name; empty: no names
    bool m_frameSuffix;          ///< names carry the frame (tile) number
    bool m_copySuffix;           ///< names carry the copy number

    // The files and the outputs wanted.
    std::string m_inputFile;
    bool m_toStdout;
    std::string m_outputName;  ///< the main output file (empty with -ostd)
    bool m_append;
    std::string m_previewFile;  ///< empty: no preview
    std::string m_headerFile;   ///< empty: no header
    std::string m_mapFile;      ///< empty: no map
    bool m_tape;
    std::string m_tapeName;
    int m_tapeOrigin;  ///< -org=, or the display file for a whole screen, else 32768
    bool m_loader;     ///< a BASIC loader on the tape before the CODE block
    /// The data are a display file as LOAD ""SCREEN$ reads it: a screen in
    /// its own order, not packed nor behind a table.
    bool m_screenData;
    bool m_table;
    bool m_zx0;
    EZx0Format m_zx0Format;
    int m_planes;  ///< the planes a copy writes: 1 for the bitmap or the mask alone, else 2
    bool m_unique;

private:
    bool m_warnUnused;
    long long m_unusedColumns;
    long long m_unusedRows;
};

/// The C array name made from an input file name: its last path component
/// up to its first ".", every byte outside [A-Za-z0-9_] turned into "_", and
/// "_" in front when that is empty or begins with a digit.
std::string DefaultArrayName(const std::string& inputFile);

/// The label or array name of one copy: `base`, then "_" and the frame
/// number when `frameSuffix`, then "_" and the copy number when `copySuffix`.
std::string CopyName(const std::string& base, bool frameSuffix, long long frame, bool copySuffix, int copy);
