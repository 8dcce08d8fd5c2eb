/*
 * Each constructor passes its string unchanged to std::runtime_error, so what() returns it.
 */
#include "common/Exceptions.h"

CFileException::CFileException(const std::string& fileName) : std::runtime_error(fileName) {}

CWriteException::CWriteException(const std::string& destination) : std::runtime_error(destination) {}
