/*
 * Gives both catalog interfaces read-only handlers: BeforeMethod runs ahead of a catalog method
 * and throws for each method that changes storage, while every other method goes on to the
 * decorated catalog. The flag chosen at construction decides which exception type carries the
 * refusal.
 */
#include "storage/catalog/ReadOnlyCatalog.h"

#include "core/util/SynchronizationException.h"

namespace {

// Every path throws, so callers in a switch need no break after it. Both exception types carry
// code 215 and the same text.
[[noreturn]] void RefuseReadOnly(const std::string& methodName, bool exceptionVariant) {
    const std::string text = methodName + " method failed: mode is read-only.";
    if (exceptionVariant) throw Exception(text, 215);
    throw SynchronizationException(text, 215);
}

}  // namespace

void ReadOnlyMethodHandler::BeforeMethod(CatalogMethod method) {
    switch (method) {
        case CatalogMethod::CreateFolder:
        case CatalogMethod::RemoveFile:
        case CatalogMethod::RemoveFolder:
        case CatalogMethod::RenameFile:  // a rename changes the storage as much as any
        case CatalogMethod::RenameFolder:
        case CatalogMethod::CreateFileWriter:
        case CatalogMethod::CreateMarker:
        case CatalogMethod::RemoveMarker:
        case CatalogMethod::RenameMarker:
            // No break is needed: RefuseReadOnly never returns, so control never falls into
            // default.
            RefuseReadOnly(GetMethodName(method), m_exceptionVariant);
        // Any method not named above returns without throwing and reaches the decorated catalog.
        default:
            return;
    }
}

// The handler is created here and owned through the shared pointer handed to the decorator; it
// keeps the exception flag for every refusal.
ReadOnlyCatalog::ReadOnlyCatalog(CatalogPtr decorated, bool exceptionVariant)
    : MethodwiseCatalogDecorator(std::move(decorated), std::make_shared<ReadOnlyMethodHandler>(exceptionVariant),
                                 nullptr) {}

namespace SynchronizationLegacy {

void ReadOnlyMethodHandler::BeforeMethod(CatalogMethod method) {
    switch (method) {
        case CatalogMethod::CreateFolder:
        case CatalogMethod::RemoveFile:
        case CatalogMethod::RemoveFolder:
        case CatalogMethod::RenameFile:
        case CatalogMethod::RenameFolder:
        case CatalogMethod::CreateFileWriter:
        case CatalogMethod::CreateMarker:
        case CatalogMethod::RemoveMarker:
        case CatalogMethod::RenameMarker:
            RefuseReadOnly(GetMethodName(method), m_exceptionVariant);
        default:
            return;
    }
}

// The legacy decorator takes only the catalog and the handler.
ReadOnlyCatalog::ReadOnlyCatalog(CatalogPtr decorated, bool exceptionVariant)
    : MethodwiseCatalogDecorator(std::move(decorated), std::make_shared<ReadOnlyMethodHandler>(exceptionVariant)) {}

}  // namespace SynchronizationLegacy
