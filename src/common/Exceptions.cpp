/*
 * Stores the messages the exceptions carry: three pass theirs to std::runtime_error, while
 * CMemoryException, whose base std::bad_alloc takes no text, keeps its own for what().
 */
#include "common/Exceptions.h"

CFileException::CFileException(const std::string& fileName) : std::runtime_error(fileName) {}

CWriteException::CWriteException(const std::string& destination) : std::runtime_error(destination) {}

COutputSizeException::COutputSizeException(const std::string& message) : std::runtime_error(message) {}

CMemoryException::CMemoryException(const std::string& message) : m_message(message) {}

CMemoryException CMemoryException::ForPicture(std::uint64_t width, std::uint64_t height, std::uint64_t need)
{
    const std::uint64_t kGiB = std::uint64_t{1} << 30;
    // Adding one for a remainder cannot wrap, as adding kGiB - 1 first could: 2^30 + 1 bytes give
    // 1 + 1 = 2.
    const std::uint64_t gib = need / kGiB + (need % kGiB != 0 ? 1 : 0);
    return CMemoryException("a picture of " + std::to_string(width) + " by " + std::to_string(height) +
                            " pixels needs " + std::to_string(gib) + " GiB");
}

const char* CMemoryException::what() const noexcept
{
    return m_message.what();
}
