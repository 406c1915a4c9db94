#pragma once

#include <memory>

#include "storage/catalog/MethodwiseCatalogDecorator.h"

// Refuses, before they reach the storage, the calls that change a catalog:
// folder and file creation, removals and every rename (files too), with
// code 215 and "<method> method failed: mode is read-only.". The
// Exception variant throws Exception, the other SynchronizationException.
class ReadOnlyMethodHandler : public ICatalogMethodHandler {
public:
    explicit ReadOnlyMethodHandler(bool exceptionVariant) : m_exceptionVariant(exceptionVariant) {}
    void BeforeMethod(CatalogMethod method) override;
    void AfterMethod(CatalogMethod) override {}
    void OnMethodFailed(CatalogMethod, IDecorateeRecreator&) override {}

private:
    bool m_exceptionVariant;
};

class ReadOnlyCatalog : public MethodwiseCatalogDecorator {
public:
    ReadOnlyCatalog(CatalogPtr decorated, bool exceptionVariant);
};

namespace SynchronizationLegacy {

class ReadOnlyMethodHandler : public ICatalogMethodHandler {
public:
    explicit ReadOnlyMethodHandler(bool exceptionVariant) : m_exceptionVariant(exceptionVariant) {}
    void BeforeMethod(CatalogMethod method) override;
    void AfterMethod(CatalogMethod) override {}
    void OnMethodFailed(CatalogMethod) override {}

private:
    bool m_exceptionVariant;
};

class ReadOnlyCatalog : public MethodwiseCatalogDecorator {
public:
    ReadOnlyCatalog(CatalogPtr decorated, bool exceptionVariant);
};

}  // namespace SynchronizationLegacy
