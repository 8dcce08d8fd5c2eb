// The C header beside a run's C output (-oh=): an include guard made from the
// header's file name, an extern declaration of every array the output
// defines (and of its pointer table and the tile map), and its sizes as
// #defines. The header keeps only the names and numbers it is given; the
// stream stays the caller's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class CZxHeader {
public:
    /// The guard is made from the last path part of `fileName`.
    explicit CZxHeader(const std::string& fileName);

    /// The include guard: the file name's last path part upper-cased, every
    /// character outside [A-Z0-9_] turned into "_", "_" in front when it
    /// starts with a digit (or is empty): "walk.h" gives "WALK_H".
    static std::string Guard(const std::string& fileName);
    /// The line that includes the header from a C file beside it:
    /// `#include "walk.h"` for "gfx/walk.h", with its line end. The C files
    /// start with it, so that their arrays keep the external linkage of the
    /// declarations when compiled as C++ too.
    static std::string IncludeLine(const std::string& fileName);

    /// One array of `size` bytes, declared in the order added.
    void AddArray(const std::string& name, std::uint64_t size);
    /// The pointer table of `entries` entries, declared after the arrays.
    void SetTable(const std::string& name, std::size_t entries);
    /// One "#define NAME VALUE", after the declarations, in the order added.
    void AddConstant(const std::string& name, std::uint64_t value);
    /// The tile map `array` of `columns` by `rows` numbers, unsigned short
    /// when `words`, else unsigned char: declared after the table, and its
    /// size as `prefix`_MAP_WIDTH and `prefix`_MAP_HEIGHT after the other
    /// constants.
    void SetMap(const std::string& array, const std::string& prefix, std::uint64_t columns, std::uint64_t rows,
                bool words);

    void Write(std::ostream& out) const;

private:
    std::string m_guard;
    std::vector<std::pair<std::string, std::uint64_t>> m_arrays;
    std::string m_table;  ///< empty: no table
    std::size_t m_tableEntries;
    std::vector<std::pair<std::string, std::uint64_t>> m_constants;
    std::string m_map;  ///< empty: no map
    std::string m_mapPrefix;
    std::uint64_t m_mapColumns = 0;
    std::uint64_t m_mapRows = 0;
    bool m_mapWords = false;
};
