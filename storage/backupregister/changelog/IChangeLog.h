#pragma once

#include <memory>
#include <string>

#include "core/util/ContentStreams.h"
#include "storage/backupregister/changelog/ChangeLogValues.h"

namespace DbChangeLog {

// Hands out ranges of change ids, e.g. those a remote log lacks, newest first.
class IChangeIdRangeIterator {
public:
    virtual bool Next(ChangeIdRange& range) = 0;
    virtual ~IChangeIdRangeIterator() = default;
};

// Hands out stored chunks in change-id order with their bytes as stored.
class IChunkIterator {
public:
    virtual bool Next(std::unique_ptr<IContentReadStream>& chunk, ChunkInfo& info) = 0;
    virtual ~IChunkIterator() = default;
};

class IChangeLogTransaction {
public:
    virtual ~IChangeLogTransaction() = default;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool IsActive() const = 0;
};

// The locally kept head of one log: revision 1, head 1 when none is stored.
class IChangeLogHeadKeeper {
public:
    virtual ~IChangeLogHeadKeeper() = default;
    virtual ChangeLogHead GetHead() = 0;
    // Stores a specified head and saves it at once.
    virtual void SetHead(const ChangeLogHead& head) = 0;
};

// The writing end of a change log.
class IChangeLogSink {
public:
    virtual ~IChangeLogSink() = default;
    virtual IChangeLogTransaction& GetTransaction() = 0;
    virtual void ConsumeChunk(std::unique_ptr<IContentReadStream> chunk, const ChunkInfo& info) = 0;
    virtual std::unique_ptr<IChangeIdRangeIterator> GetMissingChunks() = 0;
    virtual std::string GetName() const = 0;
    virtual void Invalidate() = 0;
};

// The reading end of a change log.
class IChangeLogSource {
public:
    virtual ~IChangeLogSource() = default;
    virtual IChangeLogTransaction& GetTransaction() = 0;
    virtual std::unique_ptr<IChunkIterator> ProduceChunks(const ChangeIdRange& range) = 0;
    virtual std::string GetName() const = 0;
};

}  // namespace DbChangeLog
