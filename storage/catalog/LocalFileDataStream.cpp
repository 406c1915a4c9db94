/*
 * Reads or writes one local file through a platform FileHandle that opens on first use. Transfer
 * sizes a buffer and runs ReadLoop, which offers file bytes to the callback, or WriteLoop, which
 * asks the callback for bytes to write. StartTransfer saves the file position and RollbackTransfer
 * seeks back to it. Every system call passes through Check, which marks the stream Failed and
 * throws. A writer must be closed before it is destroyed.
 */
#include "storage/catalog/LocalFileDataStream.h"

#include <algorithm>

#include "core/logging/AssertionHook.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/SynchronizationException.h"
#include "platform/SystemError.h"
#include "storage/catalog/SharedPath.h"

// m_name is taken from m_path, which needs m_path declared before it; without a shown path the
// leaf name appears in failure texts.
LocalFileDataStream::LocalFileDataStream(std::string path, Mode mode, std::string shownPath)
    : m_path(std::move(path)),
      m_name(SharedPath(m_path).Leaf()),
      m_shownPath(shownPath.empty() ? m_name : std::move(shownPath)),
      m_mode(mode) {}

LocalFileDataStream::~LocalFileDataStream() {
    if (m_mode == Write) QUINDLE_ASSERT(!m_file.IsOpen());
}

void LocalFileDataStream::Check(const char* operation, const platform::SystemError& error) {
    // A closed file fails even with no error, so a call on a closed stream throws instead of
    // passing.
    if (m_file.IsOpen() && !error.Failed()) return;
    m_state = DataStreamState::Failed;
    std::string text = std::string(operation) + " operation failed on file \"" + m_shownPath + "\"";
    const std::string cause = error.errnoValue != 0 ? platform::ErrnoText(error.errnoValue)
                                                    : platform::SystemErrorText(error.code);
    text += (cause.empty() ? "" : ": " + cause) + ".";
    // Only a missing file or folder is "not found"; a refused create in an
    // existing folder is a failure of its own.
    const bool missing = error.Failed() ? error.code == platform::Win32Error::FileNotFound ||
                                              error.code == platform::Win32Error::PathNotFound
                                        : !FileSystemHelper::Exists(m_path);
    // Without a system error, as for a closed file, whether the path exists decides between not
    // found and 101.
    if (!missing) throw GeneralSynchronizationException(text, 101);
    throw ResourceNotFoundException(text);
}

void LocalFileDataStream::OpenIfClosed() {
    if (!m_file.IsOpen()) {
        platform::FileHandle::OpenOptions options;
        options.read = m_mode == Read;
        options.write = m_mode == Write;
        options.create = m_mode == Write;
        platform::SystemError error = m_file.Open(m_path, options);
        // A writer opened anew always starts empty: reopening after Close truncates what an
        // earlier pass wrote.
        if (!error.Failed() && m_mode == Write) error = m_file.Truncate(0);
        if (error.Failed()) m_file.Close();
        Check("open", error);
    }
    // Also resets EndOfData or Failed on an already open file, so a reader at its end can transfer
    // again.
    m_state = DataStreamState::Ready;
}

void LocalFileDataStream::StartTransfer() {
    OpenIfClosed();
    Check("tell", m_file.CurrentPosition(m_savedPosition));
}

void LocalFileDataStream::RollbackTransfer() {
    // On a closed file the empty error still fails Check, so rolling back a closed stream throws.
    Check("seek", m_file.IsOpen() ? m_file.Seek(m_savedPosition) : platform::SystemError{});
}

bool LocalFileDataStream::Skip(int64_t count) {
    OpenIfClosed();
    // A zero or negative count seeks nothing and still returns true.
    while (count > 0) {
        const int64_t step = std::min(count, kLargestSkipStep);
        count -= step;
        uint64_t position = 0;
        platform::SystemError error = m_file.CurrentPosition(position);
        if (!error.Failed()) error = m_file.Seek(position + static_cast<uint64_t>(step));
        Check("seek", error);
    }
    return true;
}

void LocalFileDataStream::Close() {
    if (m_file.IsOpen()) m_file.Close();
}

uint64_t LocalFileDataStream::GetOccupiedSize() { return FileSystemHelper::GetFileSize(m_path); }

int64_t LocalFileDataStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    // Cleared on each call, so a Stop reaches only the transfer that is running.
    m_stop = false;
    const bool sizeLimited = count.IsSet();
    // Without a count sizeRest is one piece and never shrinks, so the loops run until end of data,
    // a stop or a refusal; a negative count gives an empty buffer and no transfer.
    const int64_t sizeRest = sizeLimited ? std::max<int64_t>(count.GetValue(0), 0) : kPieceSize;
    const int64_t pieceSize = sizeLimited ? std::min(sizeRest, kPieceSize) : kPieceSize;
    OpenIfClosed();
    m_buffer.resize(static_cast<size_t>(pieceSize));
    return m_mode == Read ? ReadLoop(callback, sizeLimited, sizeRest)
                          : WriteLoop(callback, sizeLimited, sizeRest);
}

int64_t LocalFileDataStream::ReadLoop(ITransferCallback& callback, bool sizeLimited, int64_t sizeRest) {
    int64_t transferred = 0;
    while (sizeRest > 0 && m_state == DataStreamState::Ready && !m_stop) {
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(m_buffer.size(), sizeRest));
        if (wanted == 0) break;
        size_t got = 0;
        // Short reads of a regular file happen only at its end.
        while (got < wanted) {
            size_t done = 0;
            Check("read", m_file.Read(m_buffer.data() + got, wanted - got, done));
            // A zero-byte read means end of file; bytes already read into this piece are still
            // offered.
            if (done == 0) {
                m_state = DataStreamState::EndOfData;
                break;
            }
            got += done;
        }
        if (got == 0) break;
        if (sizeLimited) sizeRest -= static_cast<int64_t>(got);
        uint64_t offered = 0;
        while (offered < got) {
            uint64_t taken = callback.OnDataTransfered(m_buffer.data() + offered, got - offered);
            // A callback claiming more than it was offered is asserted and clamped.
            if (!QUINDLE_ASSERT(taken <= got - offered)) taken = got - offered;
            offered += taken;
            if (taken == 0 || m_stop) break;
        }
        transferred += static_cast<int64_t>(offered);
        if (offered < got) {
            // The callback refused the rest: put it back instead of dropping it,
            // so the next transfer starts with the first byte not taken.
            uint64_t position = 0;
            platform::SystemError error = m_file.CurrentPosition(position);
            // Example: 4096 bytes read, the callback takes 1000 and then 0; the file seeks back
            // 3096 and Transfer returns 1000.
            if (!error.Failed()) error = m_file.Seek(position - (got - offered));
            Check("seek", error);
            if (m_state == DataStreamState::EndOfData) m_state = DataStreamState::Ready;
            break;
        }
    }
    return transferred;
}

int64_t LocalFileDataStream::WriteLoop(ITransferCallback& callback, bool sizeLimited, int64_t sizeRest) {
    int64_t transferred = 0;
    while (sizeRest > 0 && m_state == DataStreamState::Ready && !m_stop) {
        const uint64_t wanted = static_cast<uint64_t>(std::min<int64_t>(m_buffer.size(), sizeRest));
        uint64_t supplied = callback.OnNewDataRequested(m_buffer.data(), wanted);
        if (!QUINDLE_ASSERT(supplied <= wanted)) supplied = wanted;
        if (supplied == 0) break;
        // Each piece goes straight to the system; durability is the writer's Close.
        Check("write", m_file.Write(m_buffer.data(), static_cast<size_t>(supplied)));
        // The disk writes a large file while it arrives, so that the flush at
        // the Close of a crash-proof writer finds little left; only a hint.
        m_notWrittenBack += supplied;
        uint64_t position = 0;
        // The hint covers the bytes written since the last hint, ending at the current position;
        // if the position cannot be read, the count keeps growing and a later piece tries again.
        if (m_notWrittenBack >= kWriteBackBytes && !m_file.CurrentPosition(position).Failed()) {
            m_file.StartWriteBack(position - std::min(position, m_notWrittenBack), m_notWrittenBack);
            m_notWrittenBack = 0;
        }
        transferred += static_cast<int64_t>(supplied);
        if (sizeLimited) sizeRest -= static_cast<int64_t>(supplied);
        if (m_stop) break;
    }
    return transferred;
}
