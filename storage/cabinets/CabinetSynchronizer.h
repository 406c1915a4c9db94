#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/CabinetInfo.h"
#include "storage/cabinets/CountingWriteStream.h"
#include "storage/cabinets/ICabinetLocator.h"
#include "storage/catalog/ICatalog.h"

// Told the outcome of each cabinet handed to the synchronizer.
class CabinetSynchronizationListener {
public:
    virtual void OnCabinetCommitted(const CabinetInfo& cabinet) = 0;
    virtual void OnCabinetRefused(const CabinetInfo& cabinet, int32_t code, const std::string& text) = 0;
    virtual ~CabinetSynchronizationListener() = default;
};

// Gives a new catalog of the target storage on each call.
class ICabinetCatalogSource {
public:
    virtual CatalogPtr CreateCatalog() = 0;
    virtual ~ICabinetCatalogSource() = default;
};

// Makes each worker's cabinet locator over a catalog of its own.
class TransferCallbackHolder {
public:
    explicit TransferCallbackHolder(std::shared_ptr<ICabinetCatalogSource> source) : m_source(std::move(source)) {}
    virtual std::unique_ptr<ICabinetLocator> CreateCabinetLocator();
    virtual ~TransferCallbackHolder() = default;

private:
    std::shared_ptr<ICabinetCatalogSource> m_source;
};

class SynchronizationPool;

// Uploads cabinets into their places in a target storage with a pool of
// named worker threads ("<name> Thread #n") and a queue of twice as many
// places. Each body is validated as a cabinet before it is written; every
// cabinet is reported to its listener as committed or refused, also when
// it is dropped by an abort, a closed queue or a destruction before
// WaitForCompletion. A failure reaches the producer at its next call
// (115 first, as CriticalOperationException). An unauthorized upload fails
// after its second attempt. The holder and the byte counter must outlive it.
class CabinetSynchronizer {
public:
    CabinetSynchronizer(TransferCallbackHolder* holder, IByteCounter* byteCounter, uint64_t threadCount,
                        std::string name);
    virtual ~CabinetSynchronizer();
    CabinetSynchronizer(const CabinetSynchronizer&) = delete;
    CabinetSynchronizer& operator=(const CabinetSynchronizer&) = delete;

    // Refuses every waiting cabinet and aborts the running uploads.
    virtual void Abort();
    // Blocks while the queue is full; the cabinet must carry an Id unique in the queue.
    virtual void SynchronizeCabinet(const CabinetInfo& cabinet, const DataStreamPtr& body,
                                    const std::shared_ptr<CabinetSynchronizationListener>& listener);
    virtual void WaitForCompletion();
    virtual void SetThreadCount(uint64_t count);

private:
    std::unique_ptr<SynchronizationPool> m_pool;
};
