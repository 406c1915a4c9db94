#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "storage/catalog/DataStream.h"

// Passes every call on to the wrapped stream: the base of a wrapper that
// changes a call or two and leaves the rest as they are.
class DataStreamDecorator : public IDataStream {
public:
    explicit DataStreamDecorator(DataStreamPtr inner) : m_inner(std::move(inner)) {}

    void Abort() override { m_inner->Abort(); }
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        return m_inner->Transfer(callback, count);
    }
    void StartTransfer() override { m_inner->StartTransfer(); }
    void EndTransfer() override { m_inner->EndTransfer(); }
    void RollbackTransfer() override { m_inner->RollbackTransfer(); }
    bool Skip(int64_t count) override { return m_inner->Skip(count); }
    void Close() override { m_inner->Close(); }
    void Stop() override { m_inner->Stop(); }
    DataStreamState GetState() override { return m_inner->GetState(); }
    std::string GetName() override { return m_inner->GetName(); }
    uint64_t GetOccupiedSize() override { return m_inner->GetOccupiedSize(); }

protected:
    IDataStream& Inner() const { return *m_inner; }

private:
    const DataStreamPtr m_inner;
};
