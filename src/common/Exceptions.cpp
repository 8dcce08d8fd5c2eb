#include "common/Exceptions.h"

CFileException::CFileException(const std::string& fileName) : std::runtime_error(fileName) {}

CWriteException::CWriteException(const std::string& destination) : std::runtime_error(destination) {}

COutputSizeException::COutputSizeException(const std::string& message) : std::runtime_error(message) {}

CMemoryException::CMemoryException(const std::string& message) : m_message(message) {}

const char* CMemoryException::what() const noexcept
{
    return m_message.what();
}
