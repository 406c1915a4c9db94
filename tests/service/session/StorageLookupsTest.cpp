/*
 * Tests FindStorageByName and FindStorageNodeByName over a small in-memory forward iterator.
 * LookupItems replays a vector through Next, and each case builds a fresh one because a lookup
 * consumes it. LookupResult folds either the found id or a thrown Exception into one string, so
 * every case compares a single text. Storage lookup returns the first item for an empty name,
 * matches names case-sensitively and returns the first of two equal names. Node lookup has no
 * empty-name shortcut.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Exception.h"
#include "service/session/StorageLookups.h"

namespace {

template <typename T>
class LookupItems : public IForwardIterator<T> {
public:
    explicit LookupItems(std::vector<T> items) : m_items(std::move(items)) {}
    // Once every item has been handed out it returns false and leaves the item untouched. m_next
    // only advances on success.
    bool Next(T& item) override {
        if (m_next >= m_items.size()) return false;
        item = m_items[m_next++];
        return true;
    }

private:
    std::vector<T> m_items;
    size_t m_next = 0;
};

// A null name leaves Name unset, which models a storage that has no name.
StorageInfo LookupStorage(int32_t id, const char* name) {
    StorageInfo storage;
    storage.Id = id;
    if (name != nullptr) storage.Name = OptionalNonEmptyString(name);
    return storage;
}

StorageNodeInfo LookupNode(int32_t id, const char* name) {
    StorageNodeInfo node;
    node.Id = id;
    if (name != nullptr) node.CommonInfo.Name = OptionalNonEmptyString(name);
    return node;
}

// The identifier found, or the failure's text.
template <typename Action>
std::string LookupResult(Action action) {
    // Success gives the id in decimal. An Exception gives its code, a space and its message, for
    // example "101 Storage \"Other\" not found". Any other exception type escapes and fails the
    // test.
    try {
        return std::to_string(action());
    } catch (const Exception& failure) {
        return std::to_string(failure.Code()) + " " + failure.what();
    }
}

}  // namespace

TEST(StorageLookupsTest, StoragesByNameEmptyNameTakesTheFirst) {
    const std::vector<StorageInfo> storages = {LookupStorage(4, nullptr), LookupStorage(5, "Main"),
                                               LookupStorage(6, "Backup"), LookupStorage(7, "Main")};
    struct Case {
        std::string name;
        std::string result;
    };
    // Trace: "" gives 4, the first item even though it is unnamed. "Main" gives 5, not the later
    // 7. "main" is not found because case matters.
    for (const Case& c : std::vector<Case>{{"", "4"},
                                           {"Main", "5"},
                                           {"Backup", "6"},
                                           {"main", "101 Storage \"main\" not found"},
                                           {"Other", "101 Storage \"Other\" not found"}}) {
        // A fresh iterator per case, since the previous lookup has already advanced the last one.
        LookupItems<StorageInfo> items(storages);
        EXPECT_EQ(LookupResult([&] { return FindStorageByName(items, c.name); }), c.result) << c.name;
    }
}

TEST(StorageLookupsTest, StorageNodesByExactName) {
    const std::vector<StorageNodeInfo> nodes = {LookupNode(8, nullptr), LookupNode(9, "Node-A"),
                                                LookupNode(10, "Node-B")};
    struct Case {
        std::string name;
        std::string result;
    };
    // An empty name is not found here even though node 8 is unnamed. Only storage lookup treats ""
    // as "take the first".
    for (const Case& c : std::vector<Case>{{"Node-B", "10"},
                                           {"node-b", "101 Storage node \"node-b\" not found"},
                                           {"", "101 Storage node \"\" not found"}}) {
        LookupItems<StorageNodeInfo> items(nodes);
        EXPECT_EQ(LookupResult([&] { return FindStorageNodeByName(items, c.name); }), c.result) << c.name;
    }
}
