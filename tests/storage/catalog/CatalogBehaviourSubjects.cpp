/*
 * Lists the catalogs that the behaviour table runs on: local file systems with and without the
 * system lister, private and shared memory catalogs, and read-only, methodwise and interruptible
 * wrappers, each over a local or a memory catalog. Each entry's make function builds a fresh
 * subject. Wrapped subjects keep the storage catalog as inner for writing fixtures while the
 * wrapper is the catalog under test. Entries flagged as read-only make changing cases expect a
 * refusal.
 */
#include "tests/storage/catalog/CatalogBehaviourSubjects.h"

#include "storage/catalog/InterruptibleCatalog.h"
#include "storage/catalog/ReadOnlyCatalog.h"

namespace catalogtest {

namespace {

// Counts the calls it is told of; refuses nothing.
class CountingHandler : public ICatalogMethodHandler {
public:
    void BeforeMethod(CatalogMethod) override { ++before; }
    void AfterMethod(CatalogMethod) override { ++after; }
    void OnMethodFailed(CatalogMethod, IDecorateeRecreator&) override { ++failed; }
    int before = 0;
    int after = 0;
    int failed = 0;
};

// Replaces only catalog with the wrapper built around inner. The temporary folder and inner stay
// in the subject, so they live as long as the wrapper does.
BehaviourCatalog Wrapped(BehaviourCatalog subject, const std::function<CatalogPtr(CatalogPtr)>& wrap) {
    subject.catalog = wrap(subject.inner);
    return subject;
}

}  // namespace

std::vector<BehaviourSubject> BehaviourSubjects() {
    // Each name becomes part of a test name. The trailing true marks the two read-only subjects.
    return {
        {"Local", [] { return LocalSubject(0); }},
        {"LocalSystemLister", [] { return LocalSubject(1); }},
        {"MemoryPrivate", [] { return MemorySubject(false); }},
        {"MemoryShared", [] { return MemorySubject(true); }},
        {"ReadOnlyLocal",
         [] {
             return Wrapped(LocalSubject(0), [](CatalogPtr inner) {
                 return std::make_shared<ReadOnlyCatalog>(inner, true);
             });
         },
         true},
        {"ReadOnlyMemory",
         [] {
             return Wrapped(MemorySubject(false), [](CatalogPtr inner) {
                 return std::make_shared<ReadOnlyCatalog>(inner, false);
             });
         },
         true},
        {"MethodwiseLocal",
         [] {
             return Wrapped(LocalSubject(0), [](CatalogPtr inner) {
                 // Each subject gets a handler of its own, and nullptr is passed as the third
                 // argument.
                 return std::make_shared<MethodwiseCatalogDecorator>(inner, std::make_shared<CountingHandler>(), nullptr);
             });
         }},
        {"MethodwiseMemory",
         [] {
             return Wrapped(MemorySubject(true), [](CatalogPtr inner) {
                 return std::make_shared<MethodwiseCatalogDecorator>(inner, std::make_shared<CountingHandler>(), nullptr);
             });
         }},
        {"InterruptibleLocal",
         [] {
             return Wrapped(LocalSubject(0), [](CatalogPtr inner) {
                 // Static, so every InterruptibleLocal subject shares one registry that outlives
                 // each catalog. The memory variant passes an empty weak pointer instead.
                 static const auto registry = std::make_shared<AbortRegistry>();
                 return InterruptibleCatalog::Create(inner, nullptr, registry);
             });
         }},
        {"InterruptibleMemory",
         [] {
             return Wrapped(MemorySubject(false), [](CatalogPtr inner) {
                 return InterruptibleCatalog::Create(inner, nullptr, std::weak_ptr<AbortRegistry>());
             });
         }},
    };
}

}  // namespace catalogtest
