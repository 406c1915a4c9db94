/*
 * Counts the bytes a wrapped write stream pulls in. Transfer installs the wrapper as the wrapped
 * stream's callback, forwards each request to the caller's callback, and reports each supplied
 * size to the counter.
 */
#include "storage/cabinets/CountingWriteStream.h"

#include <boost/numeric/conversion/bounds.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <limits>
#include <utility>

#include "core/logging/InternalLogicConsistencyException.h"

CountingWriteStream::CountingWriteStream(DataStreamPtr inner, IByteCounter& counter)
    : DataStreamDecorator(std::move(inner)), m_counter(counter) {}

CountingWriteStream::~CountingWriteStream() = default;

int64_t CountingWriteStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    // The caller's callback lives for this call only: forget it afterwards,
    // so that a stray late call meets the logic error, not a dead object.
    struct Forget {
        ITransferCallback*& held;
        ~Forget() { held = nullptr; }
    } forget{m_callback};
    // This is set after the guard is built, so the pointer is cleared on every exit, exceptions
    // included.
    m_callback = &callback;
    return Inner().Transfer(*this, count);
}

ITransferCallback& CountingWriteStream::CurrentCallback() const {
    if (m_callback == nullptr) {
        throw InternalLogicConsistencyException(
            "`anonymous-namespace'::TransferCallbackStub::GetCallback: no actual callback found", 102);
    }
    return *m_callback;
}

uint64_t CountingWriteStream::OnDataTransfered(const uint8_t* data, uint64_t size) {
    return CurrentCallback().OnDataTransfered(data, size);
}

uint64_t CountingWriteStream::OnNewDataRequested(uint8_t* buffer, uint64_t size) {
    const uint64_t supplied = CurrentCallback().OnNewDataRequested(buffer, size);
    // The counter takes int64_t, so a size above its maximum throws instead of wrapping to a
    // negative number.
    if (supplied > uint64_t(std::numeric_limits<int64_t>::max())) throw boost::numeric::positive_overflow();
    m_counter.OnBytes(int64_t(supplied));
    return supplied;
}
