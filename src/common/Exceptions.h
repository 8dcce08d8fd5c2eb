// The exceptions that conversion stages share. Every failure of a conversion
// leaves its stage as one of these (or as std::bad_alloc); only the driver
// catches them and turns each into one line on standard error.
#pragma once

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
