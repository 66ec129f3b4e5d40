#pragma once

namespace kivo {

// A reader that goes away (`program | head`, a closed terminal) must not end the program:
// writes to it then fail with EPIPE, and what wrote says so or carries on, instead of the
// process dying of SIGPIPE with status 141.
void ignoreBrokenPipes();

} // namespace kivo
