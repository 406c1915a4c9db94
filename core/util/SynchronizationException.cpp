#include "core/util/SynchronizationException.h"

void ThrowResourceNotFoundException(MessageStream stream) {
    throw ResourceNotFoundException(stream.GetText());
}

void ThrowGeneralSynchronizationException(CodedMessageStream stream) {
    throw GeneralSynchronizationException(stream.GetText(), stream.Code());
}
