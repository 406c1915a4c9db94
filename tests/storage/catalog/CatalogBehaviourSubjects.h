#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/MemoryCatalog.h"
#include "tests/core/util/FileTestSupport.h"

namespace catalogtest {

// A catalog under test with what keeps it alive; `inner` is the storage
// catalog for preparing fixtures when `catalog` is a wrapper.
struct BehaviourCatalog {
    std::shared_ptr<testsupport::TempFolder> folder;
    std::shared_ptr<ICatalog> inner;
    std::shared_ptr<ICatalog> catalog;
};

struct BehaviourSubject {
    std::string name;
    std::function<BehaviourCatalog()> make;
    bool readOnly = false;
};

inline BehaviourCatalog LocalSubject(int32_t useSystemLister) {
    BehaviourCatalog subject;
    subject.folder = std::make_shared<testsupport::TempFolder>();
    subject.inner = std::make_shared<CrashProofLocalFileSystem>(SharedPath(subject.folder->Path()), useSystemLister, 0);
    subject.catalog = subject.inner;
    return subject;
}

inline BehaviourCatalog MemorySubject(bool shared) {
    BehaviourCatalog subject;
    subject.inner = std::make_shared<MemoryCatalog>(shared, 262144);
    subject.catalog = subject.inner;
    return subject;
}

// Every path-based catalog and wrapper; defined with the wrappers' tests.
std::vector<BehaviourSubject> BehaviourSubjects();

}  // namespace catalogtest
