#include "tests/storage/catalog/CatalogBehaviourSubjects.h"

namespace catalogtest {

std::vector<BehaviourSubject> BehaviourSubjects() {
    return {
        {"Local", [] { return LocalSubject(0); }},
        {"LocalSystemLister", [] { return LocalSubject(1); }},
        {"MemoryPrivate", [] { return MemorySubject(false); }},
        {"MemoryShared", [] { return MemorySubject(true); }},
    };
}

}  // namespace catalogtest
