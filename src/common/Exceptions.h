// The exceptions that conversion stages share. Every failure of a conversion
// leaves its stage as one of these (or as std::bad_alloc); only the driver
// catches them and turns each into one line on standard error.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

/// A file could not be opened or read; the message is the file's name.
class CFileException : public std::runtime_error {
public:
    explicit CFileException(const std::string& fileName);
};

/// Output could not be written completely; the message names the destination
/// as the error line shows it: `file "NAME"` or `standard output`.
class CWriteException : public std::runtime_error {
public:
    explicit CWriteException(const std::string& destination);
};

/// The output does not fit the form it must take (a tape block, a table of
/// 2-byte offsets); the message says what does not fit.
class COutputSizeException : public std::runtime_error {
public:
    explicit COutputSizeException(const std::string& message);
};

/// The run needs more memory than it can have, found before it takes any;
/// the message says for what and how much: "a picture of W by H pixels needs
/// N GiB". Caught as std::bad_alloc, as every allocation failure is.
class CMemoryException : public std::bad_alloc {
public:
    explicit CMemoryException(const std::string& message);
    /// "a picture of W by H pixels needs N GiB", N being `need` bytes rounded
    /// up to whole GiB.
    static CMemoryException ForPicture(std::uint64_t width, std::uint64_t height, std::uint64_t need);
    const char* what() const noexcept override;

private:
    std::runtime_error m_message;  ///< holds the text; copies share it without throwing
};
