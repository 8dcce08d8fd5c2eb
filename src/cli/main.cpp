// Bitloom: converts a PNG picture into ZX Spectrum bitmap and mask bytes.
#include "cli/Driver.h"

int main(int argc, char* argv[])
{
    return BitloomMain(argc, argv);
}
