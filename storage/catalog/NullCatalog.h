/*
 * Storage that keeps nothing: a data stream that reports end of data from the start and occupies
 * no space, and a catalog whose queries answer empty or absent and whose changes do nothing. The
 * catalog comes in two forms: one takes SharedPath arguments, and the legacy one takes names
 * relative to a level reached through Descend and Ascend. Both kinds of catalog create their
 * readers and writers out of line.
 */
#pragma once

#include "storage/catalog/ICatalog.h"

// The stream that holds nothing: a reader delivers zeros, a writer throws
// its data away.
class NullDataStream : public IDataStream {
public:
    // Chooses which direction Transfer drives the callback. Only the constructor sets m_mode, so
    // the direction stays fixed for the stream's life.
    enum Mode : uint8_t { Read = 0, Write = 1 };
    explicit NullDataStream(Mode mode) : m_mode(mode) {}

    void Abort() override;
    // Without a count: 0 at once. With one: zeros offered or data asked for
    // in pieces of 1024 until the count is reached or the callback moves 0.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    void StartTransfer() override {}
    void EndTransfer() override {}
    void RollbackTransfer() override {}
    // Reports success without moving anything, since there is no position to move.
    bool Skip(int64_t) override { return true; }
    void Close() override {}
    void Stop() override {}
    // Reports end of data whatever has been transferred, so a caller that polls the state sees the
    // stream finished at once.
    DataStreamState GetState() override { return DataStreamState::EndOfData; }
    std::string GetName() override { return "Black hole"; }
    // Nothing is ever kept, so the occupied size stays 0 after any number of writes.
    uint64_t GetOccupiedSize() override { return 0; }

private:
    Mode m_mode;
};

// A catalog that holds nothing: lists are empty, tests are false, changes do nothing.
class NullCatalog : public ICatalog {
public:
    std::vector<FileInfo> List(const SharedPath&) override { return {}; }
    void CreateFolder(const SharedPath&) override {}
    void RemoveFile(const SharedPath&) override {}
    void RemoveFolder(const SharedPath&) override {}
    void RenameFile(const SharedPath&, const SharedPath&) override {}
    void RenameFolder(const SharedPath&, const SharedPath&, bool) override {}
    bool FolderExists(const SharedPath&) override { return false; }
    DataStreamPtr CreateFileReader(const SharedPath&) override;
    DataStreamPtr CreateFileWriter(const SharedPath&) override;
    bool FileExists(const SharedPath&) override { return false; }
    // Returns false and leaves the FileInfo argument exactly as the caller passed it.
    bool GetFileInfo(const SharedPath&, FileInfo&) override { return false; }
    void CreateMarker(const SharedPath&) override {}
    void RemoveMarker(const SharedPath&) override {}
    void RenameMarker(const SharedPath&, const SharedPath&) override {}
    bool MarkerExists(const SharedPath&) override { return false; }
};

namespace SynchronizationLegacy {

// Descend and Ascend do nothing here, so any count of descents followed by the same count of
// ascents succeeds against this catalog, whatever names were given.
class NullCatalog : public ICatalog {
public:
    void Descend(const std::string&, bool) override {}
    void Ascend() override {}
    std::vector<FileInfo> List() override { return {}; }
    void CreateFolder(const std::string&) override {}
    void RemoveFile(const std::string&) override {}
    void RenameFile(const std::string&, const std::string&) override {}
    void RemoveFolder(const std::string&) override {}
    void RenameFolder(const std::string&, const std::string&, bool) override {}
    bool FolderExists(const std::string&) override { return false; }
    DataStreamPtr CreateFileReader(const std::string&) override;
    DataStreamPtr CreateFileWriter(const std::string&) override;
    bool FileExists(const std::string&) override { return false; }
    bool GetFileInfo(const std::string&, FileInfo&) override { return false; }
    void CreateMarker(const std::string&) override {}
    void RemoveMarker(const std::string&) override {}
    void RenameMarker(const std::string&, const std::string&) override {}
    bool MarkerExists(const std::string&) override { return false; }
};

}  // namespace SynchronizationLegacy
