#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/catalog/DataStream.h"

// Data streams over memory. A stream never copies: the callback reads from
// or writes into the stream's memory directly. A stream over memory it does
// not own needs that memory to stay in place and unchanged by others while
// it works. No locks: one thread at a time.
class MemoryDataStream : public IDataStream {
public:
    MemoryDataStream(uint8_t* begin, uint8_t* end);

    void Abort() override {}
    void StartTransfer() override { m_savedPosition = m_position; }
    void EndTransfer() override {}
    void RollbackTransfer() override { m_position = m_savedPosition; }
    void Close() override {}
    void Stop() override {}
    uint64_t GetOccupiedSize() override { return GetUsedSize(); }

    uint8_t* GetBuffer() const { return m_begin; }
    uint64_t GetSize() const;
    virtual uint64_t GetUsedSize() const = 0;

protected:
    uint8_t* m_begin;
    uint8_t* m_end;
    uint8_t* m_position;
    uint8_t* m_savedPosition;
};

// Offers the bytes of a memory range to OnDataTransfered.
class MemoryReadStream : public MemoryDataStream {
public:
    MemoryReadStream(const uint8_t* begin, const uint8_t* end);

    // Stops when the callback takes 0 bytes, and returns what was taken.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    // False, with nothing moved, when fewer bytes remain (or the count is negative).
    bool Skip(int64_t count) override;
    DataStreamState GetState() override;
    std::string GetName() override { return std::string(); }
    // The whole range, however much was read.
    uint64_t GetUsedSize() const override { return GetSize(); }
};

// The bytes of a vector as they are at construction, with a name.
class VectorReadStream : public MemoryReadStream {
public:
    VectorReadStream(std::string name, const std::vector<uint8_t>& data);
    std::string GetName() override { return m_name; }

private:
    std::string m_name;
};

// The same, keeping a share of the vector so that its bytes live as long as the stream.
class SharedVectorReadStream : public VectorReadStream {
public:
    SharedVectorReadStream(std::string name, std::shared_ptr<const std::vector<uint8_t>> data);

private:
    std::shared_ptr<const std::vector<uint8_t>> m_data;
};

// Asks OnNewDataRequested to fill a fixed memory range. Growing streams
// override Resize.
class MemoryWriteStream : public MemoryDataStream {
public:
    static constexpr int64_t kDefaultChunk = 262144;

    MemoryWriteStream(uint8_t* begin, uint8_t* end, int64_t defaultBufferSize = kDefaultChunk);

    // With a count asks for exactly that many bytes (fewer when the
    // callback runs dry); without, chunk after chunk, growing the memory
    // by a chunk before each further request, until the callback returns 0,
    // then trims the memory to what was written.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    bool Skip(int64_t count) override;
    DataStreamState GetState() override;
    std::string GetName() override { return std::string(); }
    // The bytes written.
    uint64_t GetUsedSize() const override;
    // Makes the memory exactly `size` bytes long; a fixed range refuses.
    virtual bool Resize(uint64_t size, uint8_t*& begin, uint8_t*& end);

protected:
    bool Reserve(uint64_t size);

    int64_t m_defaultBufferSize;
};

// Writes into a byte vector that grows; the vector is not owned.
class VectorWriteStream : public MemoryWriteStream {
public:
    VectorWriteStream(std::string name, std::vector<uint8_t>& data, int64_t defaultBufferSize = kDefaultChunk);
    std::string GetName() override { return m_name; }
    bool Resize(uint64_t size, uint8_t*& begin, uint8_t*& end) override;

private:
    std::string m_name;
    std::vector<uint8_t>& m_data;
};

// Writes into a text buffer that grows; the text is not owned.
class StringWriteStream : public MemoryWriteStream {
public:
    explicit StringWriteStream(std::string& text);
    bool Resize(uint64_t size, uint8_t*& begin, uint8_t*& end) override;

private:
    std::string& m_text;
};
