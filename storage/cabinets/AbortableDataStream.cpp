/*
 * Wraps a data stream so that Abort, called from any thread, stops further work. Every call holds
 * the recursive mutex, so Abort waits for a running operation to return before it sets the flag
 * and aborts the inner stream. After that, Transfer, StartTransfer, EndTransfer, RollbackTransfer,
 * Skip and Stop throw AbortedStreamException. Close, GetState, GetName and GetOccupiedSize still
 * reach the inner stream.
 */
#include "storage/cabinets/AbortableDataStream.h"

using AbortableLock = std::lock_guard<std::recursive_mutex>;

void AbortableDataStream::Guard(const char* operation) const {
    // The flag is read only under the mutex the caller holds, so it never changes between this
    // check and the inner call.
    if (m_aborted) throw AbortedStreamException(operation);
}

void AbortableDataStream::Abort() {
    AbortableLock lock(m_mutex);
    m_aborted = true;
    // Abort itself is never guarded, so a second Abort aborts the inner stream again.
    m_inner->Abort();
}

int64_t AbortableDataStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    AbortableLock lock(m_mutex);
    Guard("Transfer");
    return m_inner->Transfer(callback, count);
}

void AbortableDataStream::StartTransfer() {
    AbortableLock lock(m_mutex);
    Guard("StartTransfer");
    m_inner->StartTransfer();
}

void AbortableDataStream::EndTransfer() {
    AbortableLock lock(m_mutex);
    Guard("EndTransfer");
    m_inner->EndTransfer();
}

void AbortableDataStream::RollbackTransfer() {
    AbortableLock lock(m_mutex);
    Guard("RollbackTransfer");
    m_inner->RollbackTransfer();
}

bool AbortableDataStream::Skip(int64_t count) {
    AbortableLock lock(m_mutex);
    Guard("Skip");
    return m_inner->Skip(count);
}

// Close has no guard, so an aborted stream can still be closed.
void AbortableDataStream::Close() {
    AbortableLock lock(m_mutex);
    m_inner->Close();
}

void AbortableDataStream::Stop() {
    AbortableLock lock(m_mutex);
    Guard("Stop");
    m_inner->Stop();
}

DataStreamState AbortableDataStream::GetState() {
    AbortableLock lock(m_mutex);
    return m_inner->GetState();
}

std::string AbortableDataStream::GetName() {
    AbortableLock lock(m_mutex);
    return m_inner->GetName();
}

uint64_t AbortableDataStream::GetOccupiedSize() {
    AbortableLock lock(m_mutex);
    return m_inner->GetOccupiedSize();
}
