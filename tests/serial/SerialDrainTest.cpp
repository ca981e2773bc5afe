// The tty device's drain loop, with the queue count the kernel would give
// replaced: a pseudo-terminal keeps no count, so it cannot show the loop.

#include "serial/SerialDevice.h"
#include "tests/serial/DrainOutputCases.h"

namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, DrainOutputTest, CPosixSerialDevice);

} // namespace
