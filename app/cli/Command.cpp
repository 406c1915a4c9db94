#include "app/cli/Command.h"

#include "app/base/Exception.h"

namespace CommandLine {

void ThrowCommandNotAvailable() {
    throw Exception("This command is not available in this build yet.", 1);
}

}  // namespace CommandLine
