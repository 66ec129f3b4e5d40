/*
 * Sets SIGPIPE to ignored for the whole process, which programs it executes inherit.
 */
#include "output/Signals.h"

#include <csignal>

namespace kivo {

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

} // namespace kivo
