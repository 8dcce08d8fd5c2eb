// Prints how long the kernel takes to hand over N MiB of fresh zeroed memory
// the way bitloom's raster takes it (anonymous mapping, huge pages advised).
// On virtual machines this varies from run to run and weighs on the large
// pictures, so the benchmark reports it beside its figures.
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const std::size_t bytes = mib << 20;
    const auto start = std::chrono::steady_clock::now();
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return 1;
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
    volatile char* p = static_cast<char*>(block);
    for (std::size_t i = 0; i < bytes; i += 4096)
        p[i] = 1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f\n", ms);
    munmap(block, bytes);
    return 0;
}
