#pragma once

#include <cstdint>

#include "storage/catalog/DataStream.h"

// Copies one stream into another: one Transfer per attempt, Rollback after
// a failed attempt. A pump never closes its streams.
class IStreamPump {
public:
    virtual int64_t Transfer(OptionalByteCount count) = 0;
    virtual void Rollback() = 0;
    virtual ~IStreamPump() = default;
};

// The reading stream's Transfer drives; every piece it offers is written by
// a Transfer of the writing stream limited to that piece.
class ReaderDrivenStreamPump : public IStreamPump, public ITransferCallback {
public:
    ReaderDrivenStreamPump(DataStreamPtr reader, DataStreamPtr writer);

    int64_t Transfer(OptionalByteCount count) override;
    void Rollback() override;
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override;
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override;

private:
    void Clear();

    DataStreamPtr m_reader;
    DataStreamPtr m_writer;
    const uint8_t* m_buffer = nullptr;
    const uint8_t* m_position = nullptr;
    uint64_t m_bufferSize = 0;
};

// The writing stream's Transfer drives; every piece it asks for is served by
// a Transfer of the reading stream limited to the requested size.
class WriterDrivenStreamPump : public IStreamPump, public ITransferCallback {
public:
    WriterDrivenStreamPump(DataStreamPtr reader, DataStreamPtr writer);

    int64_t Transfer(OptionalByteCount count) override;
    void Rollback() override;
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override;
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override;

private:
    void Clear();

    DataStreamPtr m_reader;
    DataStreamPtr m_writer;
    uint8_t* m_buffer = nullptr;
    uint64_t m_bufferSize = 0;
    uint8_t* m_position = nullptr;
};
