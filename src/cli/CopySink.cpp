/*
 * Gives the abstract sink base its out-of-line virtual destructor.
 */
#include "cli/CopySink.h"

CCopySink::~CCopySink() = default;
