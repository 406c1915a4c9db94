// One table of operations and outcomes, run on every path-based catalog.
#include <gtest/gtest.h>

#include "tests/storage/catalog/CatalogBehaviourSubjects.h"
#include "tests/storage/catalog/CatalogBehaviourTable.h"

namespace {

using namespace catalogtest;

class CatalogBehaviourTest : public ::testing::TestWithParam<BehaviourSubject> {};

// current keeps the latest subject, with its temporary folder, alive while a case runs. Each call
// to make replaces it and frees the one before.
TEST_P(CatalogBehaviourTest, TableOfOperations) {
    BehaviourCatalog current;
    RunBehaviourTable(GetParam().name, [&] {
        current = GetParam().make();
        return std::make_pair(current.inner, current.catalog);
    }, GetParam().readOnly);
}

// Each subject's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Catalogs, CatalogBehaviourTest, ::testing::ValuesIn(BehaviourSubjects()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
