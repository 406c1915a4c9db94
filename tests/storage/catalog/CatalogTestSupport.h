/*
 * Shared helpers for the catalog tests: byte builders, a transfer callback that records each
 * piece, whole-file write and read through the retrying catalog functions, sorted listing names,
 * and a catalog decorator that injects lost connections. RecordingCallback acts as sink when a
 * reader offers it data and as source when a writer asks it for data, keeping its counters across
 * transfers. FaultyCatalog forwards every ICatalog call to the wrapped catalog through one gate,
 * Run, which logs the call and decides whether to throw before or after forwarding.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/util/RetryableActionException.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/ICatalog.h"
#include "storage/catalog/MemoryDataStreams.h"

namespace catalogtest {

// Copies the string's characters byte for byte; no terminator is added.
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> data(size);
    // Each byte is 7·i plus one for every full 251 bytes, kept to 8 bits, so the data does not
    // repeat every 256 bytes: i=37 gives 259 & 0xff = 3, and i=251 gives 221+1 = 222 instead of
    // 221.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xff);
    return data;
}

// A callback that takes what it is offered (up to a limit per piece) and
// supplies bytes from a source, recording every piece size asked or offered.
class RecordingCallback : public ITransferCallback {
public:
    explicit RecordingCallback(std::vector<uint8_t> supply = {}) : m_supply(std::move(supply)) {}

    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override {
        pieces.push_back(size);
        // Takes only the room left under acceptLimit, clamped at zero: with acceptLimit 4 and
        // nothing received, an offer of 10 takes 4, and every later offer takes 0.
        const uint64_t taken = std::min<uint64_t>(size, acceptLimit - std::min<uint64_t>(acceptLimit, received.size()));
        received.insert(received.end(), data, data + taken);
        return taken;
    }
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override {
        pieces.push_back(size);
        // Gives what is left of the supply, so an exhausted supply answers 0, which ends the
        // writer's transfer.
        const uint64_t given = std::min<uint64_t>(size, m_supply.size() - m_offset);
        std::copy_n(m_supply.begin() + static_cast<std::ptrdiff_t>(m_offset), given, buffer);
        m_offset += given;
        return given;
    }

    // Sizes offered or asked for, in call order, for both directions; zero-size pieces are
    // recorded too.
    std::vector<uint64_t> pieces;
    std::vector<uint8_t> received;
    // The most bytes it takes in all; then it refuses.
    uint64_t acceptLimit = UINT64_MAX;

private:
    std::vector<uint8_t> m_supply;
    // Bytes of m_supply already handed out; kept across calls so a second transfer with the same
    // callback resumes where the first stopped.
    size_t m_offset = 0;
};

// Writes a whole file through the catalog's writer with the retry functions.
inline void WriteFile(ICatalog& catalog, const SharedPath& path, const std::vector<uint8_t>& data) {
    const DataStreamPtr writer = CreateFileWriterWithRetries(catalog, path, 0);
    TransferWithRetries(std::make_shared<VectorReadStream>("source", data), writer, OptionalByteCount(), 0);
    CloseStreamWithRetries(writer, 0);
}

// Reads a whole file into a fresh vector through the retry functions, then closes the reader.
inline std::vector<uint8_t> ReadFile(ICatalog& catalog, const SharedPath& path) {
    std::vector<uint8_t> data;
    const DataStreamPtr reader = CreateFileReaderWithRetries(catalog, path, 0);
    PushTransferWithRetries(reader, std::make_shared<VectorWriteStream>("target", data), 0);
    CloseStreamWithRetries(reader, 0);
    return data;
}

inline std::vector<std::string> Names(const std::vector<FileInfo>& entries) {
    std::vector<std::string> names;
    // Directories get a trailing "/" so a file and a folder of one name stay distinct.
    for (const FileInfo& entry : entries) names.push_back(entry.GetName() + (entry.IsDirectory ? "/" : ""));
    // Sorting makes the result independent of the catalog's listing order.
    std::sort(names.begin(), names.end());
    return names;
}

// A catalog decorator that records calls and loses the connection on
// chosen calls: either before the operation (nothing happened) or after
// it (the operation took effect, then the connection broke).
class FaultyCatalog : public ICatalog {
public:
    enum class Loss { Before, After };

    explicit FaultyCatalog(ICatalog& inner) : m_inner(inner) {}

    // The k-th call (1-based, counting every operation) fails; 0 never.
    void FailCall(uint64_t k, Loss loss = Loss::Before) { m_failures.push_back({k, loss}); }
    // Every call of the named operation fails.
    void FailAlways(const std::string& operation) { m_alwaysFailing = operation; }

    std::vector<std::string> calls;

private:
    template <typename Call>
    auto Run(const std::string& name, const Call& call) {
        calls.push_back(name);
        // The call's 1-based number is its position in calls, so every operation counts, failing
        // or not.
        const uint64_t number = calls.size();
        // The operation is the text before the first space, matching the names FailAlways takes.
        const std::string operation = name.substr(0, name.find(' '));
        Loss loss = Loss::Before;
        bool fail = operation == m_alwaysFailing;
        // When several scheduled failures share a number, the last one added decides the loss.
        for (const auto& failure : m_failures) {
            if (failure.first == number) {
                fail = true;
                loss = failure.second;
            }
        }
        // Before: the wrapped catalog is never called.
        if (fail && loss == Loss::Before) throw NoConnectionException("connection lost", 206);
        auto result = call();
        // After: the wrapped call has taken effect and its result is dropped.
        if (fail) throw NoConnectionException("connection lost", 206);
        return result;
    }

public:

    std::vector<FileInfo> List(const SharedPath& p) override { return Run("List " + p.String(), [&] { return m_inner.List(p); }); }
    // Void operations return 0 so Run has a value to hold and return.
    void CreateFolder(const SharedPath& p) override { Run("CreateFolder " + p.String(), [&] { m_inner.CreateFolder(p); return 0; }); }
    void RemoveFile(const SharedPath& p) override { Run("RemoveFile " + p.String(), [&] { m_inner.RemoveFile(p); return 0; }); }
    void RemoveFolder(const SharedPath& p) override { Run("RemoveFolder " + p.String(), [&] { m_inner.RemoveFolder(p); return 0; }); }
    void RenameFile(const SharedPath& f, const SharedPath& t) override {
        // Only the source path is logged for renames, not the target.
        Run("RenameFile " + f.String(), [&] { m_inner.RenameFile(f, t); return 0; });
    }
    void RenameFolder(const SharedPath& f, const SharedPath& t, bool o) override {
        Run("RenameFolder " + f.String(), [&] { m_inner.RenameFolder(f, t, o); return 0; });
    }
    bool FolderExists(const SharedPath& p) override { return Run("FolderExists " + p.String(), [&] { return m_inner.FolderExists(p); }); }
    DataStreamPtr CreateFileReader(const SharedPath& p) override {
        return Run("CreateFileReader " + p.String(), [&] { return m_inner.CreateFileReader(p); });
    }
    DataStreamPtr CreateFileWriter(const SharedPath& p) override {
        return Run("CreateFileWriter " + p.String(), [&] { return m_inner.CreateFileWriter(p); });
    }
    bool FileExists(const SharedPath& p) override { return Run("FileExists " + p.String(), [&] { return m_inner.FileExists(p); }); }
    bool GetFileInfo(const SharedPath& p, FileInfo& i) override {
        return Run("GetFileInfo " + p.String(), [&] { return m_inner.GetFileInfo(p, i); });
    }
    void CreateMarker(const SharedPath& p) override { Run("CreateMarker " + p.String(), [&] { m_inner.CreateMarker(p); return 0; }); }
    void RemoveMarker(const SharedPath& p) override { Run("RemoveMarker " + p.String(), [&] { m_inner.RemoveMarker(p); return 0; }); }
    void RenameMarker(const SharedPath& f, const SharedPath& t) override {
        Run("RenameMarker " + f.String(), [&] { m_inner.RenameMarker(f, t); return 0; });
    }
    bool MarkerExists(const SharedPath& p) override { return Run("MarkerExists " + p.String(), [&] { return m_inner.MarkerExists(p); }); }

    ICatalog& m_inner;
    std::vector<std::pair<uint64_t, Loss>> m_failures;
    std::string m_alwaysFailing;
};

}  // namespace catalogtest
