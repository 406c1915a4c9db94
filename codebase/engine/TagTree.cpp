#include "codebase/engine/TagTree.h"

#include <algorithm>
#include <atomic>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

constexpr int kTagTreeMaxDepth = 32;

// One sequence for every tree, so that a new tree (after a rebuild) never
// repeats a version an old one had; tables of other threads draw from it too.
uint64_t NextTreeVersion() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The first entry of the page not below (key, recno), or Count().
size_t FirstNotBelow(const IndexNode& node, std::string_view key, uint32_t recno) {
    size_t low = 0;
    size_t high = node.Count();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (CompareEntry(node.Key(middle), node.recnos[middle], key, recno) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

TagTree::TagTree(PageCache& cache, uint32_t headerOffset, uint16_t keyLength, char pad)
    : m_cache(cache), m_headerOffset(headerOffset), m_keyLength(keyLength), m_pad(pad), m_version(NextTreeVersion()) {
    uint8_t root[4];
    ReadExactly(cache.File(), headerOffset, root, sizeof root, static_cast<int32_t>(ErrorCode::IndexCorrupt));
    m_root = LoadLe32(root);
}

void TagTree::Damaged(const std::string& what) {
    Fail(ErrorCode::IndexCorrupt, m_cache.File().Path() + ": tree at " + std::to_string(m_headerOffset) + " " + what);
}

IndexNode& TagTree::Node(uint32_t page) {
    if (m_recentGeneration != m_cache.Generation()) {
        m_recentNodes.fill(Recent{});
        m_recentGeneration = m_cache.Generation();
    }
    Recent& recent = m_recentNodes[(page / kIndexPageSize) % m_recentNodes.size()];
    if (recent.page != page) {
        recent.node = &m_cache.Load(page, m_keyLength, m_pad);
        recent.page = page;
    }
    return *recent.node;
}

void TagTree::ApplyPending() {
    RequireComplete();
    if (m_pendingRecnos.empty()) {
        return;
    }
    // The buffers keep their memory from batch to batch: fresh memory costs
    // a page fault per page on first use.
    const std::string& keys = m_pendingKeys;
    const std::vector<uint32_t>& recnos = m_pendingRecnos;
    const auto keyOf = [&](uint32_t i) { return std::string_view(keys).substr(size_t{i} * m_keyLength, m_keyLength); };
    std::vector<uint32_t>& order = m_pendingOrder;
    order.resize(recnos.size());
    // Sorted by the keys' first eight bytes as a number, which orders as
    // the bytes do; only equal ones compare the whole entries.
    std::vector<std::pair<uint64_t, uint32_t>>& sorted = m_pendingSort;
    sorted.resize(recnos.size());
    const size_t prefixLength = std::min<size_t>(8, m_keyLength);
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        const std::string_view key = keyOf(i);
        uint64_t prefix = 0;
        for (size_t b = 0; b < prefixLength; ++b) {
            prefix = prefix << 8 | static_cast<uint8_t>(key[b]);
        }
        sorted[i] = {prefixLength == 0 ? 0 : prefix << (8 * (8 - prefixLength)), i};
    }
    std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return CompareEntry(keyOf(a.second), recnos[a.second], keyOf(b.second), recnos[b.second]) < 0;
    });
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = sorted[i].second;
    }
    // A failure half-way leaves the tree lacking entries: it then counts as
    // damaged and is rebuilt, and nothing is inserted twice.
    m_incomplete = true;
    std::vector<Step> path;
    for (size_t n = 0; n < order.size(); ++n) {
        const uint32_t i = order[n];
        if (path.empty() || !InsertNear(path, keyOf(i), recnos[i])) {
            ReadAheadForRun(order, n);
            InsertNow(keyOf(i), recnos[i], &path);
        }
    }
    m_pendingKeys.clear();
    m_pendingRecnos.clear();
    m_incomplete = false;
}

void TagTree::RequireComplete() {
    if (m_incomplete) {
        Damaged("lacks entries whose insert failed");
    }
}

// The path from the root to the leaf where (key, recno) is or would be:
// in interior pages the first entry not below it (or the last entry), in
// the leaf the position of its lower bound.
std::vector<TagTree::Step> TagTree::Descend(std::string_view key, uint32_t recno) {
    std::vector<Step> path;
    uint32_t page = m_root;
    for (int depth = 0;; ++depth) {
        if (depth > kTagTreeMaxDepth) {
            Damaged("is deeper than 32 levels");
        }
        const IndexNode& node = Node(page);
        const size_t low = FirstNotBelow(node, key, recno);
        if (node.leaf) {
            path.push_back({page, low});
            return path;
        }
        if (node.Count() == 0) {
            Damaged("has an empty interior page");
        }
        const size_t child = std::min(low, node.Count() - 1);
        path.push_back({page, child});
        page = node.children[child];
    }
}

void TagTree::ReadAheadForRun(const std::vector<uint32_t>& order, size_t from) {
    m_cache.Trim();
    // A page decodes to about two kilobytes: an eighth of the cache at once.
    const size_t wanted = std::max<size_t>(2, m_cache.Budget() / (8 * 2048));
    const auto keyOf = [&](uint32_t i) {
        return std::string_view(m_pendingKeys).substr(size_t{i} * m_keyLength, m_keyLength);
    };
    const std::string_view key = keyOf(order[from]);
    const uint32_t recno = m_pendingRecnos[order[from]];
    uint32_t page = m_root;
    std::vector<uint32_t> ahead;
    for (int depth = 0; depth <= kTagTreeMaxDepth; ++depth) {
        const IndexNode& node = Node(page);
        if (node.leaf || node.Count() == 0 || node.children.size() != node.Count()) {
            return;
        }
        const size_t low = FirstNotBelow(node, key, recno);
        const size_t child = std::min(low, node.Count() - 1);
        if (!m_cache.Holds(node.children[child])) {
            // The children that entries of the run fall in, from this one on,
            // here and in the following pages of this level that are in the
            // cache; entries past the level's last key go to its last child.
            ahead.clear();
            auto next = order.begin() + static_cast<std::ptrdiff_t>(from);
            const IndexNode* at = &node;
            size_t c = child;
            for (int pages = 0; next != order.end() && ahead.size() < wanted && pages < 64; ++pages) {
                for (; c < at->Count() && next != order.end() && ahead.size() < wanted; ++c) {
                    const auto reaches = [&](uint32_t i) {
                        return CompareEntry(at->Key(c), at->recnos[c], keyOf(i), m_pendingRecnos[i]) >= 0;
                    };
                    auto end = order.end();
                    if (c + 1 < at->Count() || at->right != kNoPage) {
                        // A child takes few of the run's entries: gallop.
                        size_t step = 1;
                        auto first = next;
                        const auto left = [&] { return static_cast<size_t>(order.end() - first); };
                        while (left() > step && reaches(first[static_cast<std::ptrdiff_t>(step - 1)])) {
                            first += static_cast<std::ptrdiff_t>(step);
                            step *= 2;
                        }
                        const auto last = left() > step ? first + static_cast<std::ptrdiff_t>(step) : order.end();
                        end = std::partition_point(first, last, reaches);
                    }
                    if (end != next) {
                        ahead.push_back(at->children[c]);
                    }
                    next = end;
                }
                if (c < at->Count() || at->right == kNoPage || !m_cache.Holds(at->right)) {
                    break;
                }
                at = &Node(at->right);
                if (at->leaf || at->Count() == 0 || at->children.size() != at->Count()) {
                    break;
                }
                c = 0;
            }
            m_cache.Prefetch(ahead, m_keyLength, m_pad);
        }
        page = node.children[child];
    }
}

TagTree::Position TagTree::LowerBound(std::string_view key, uint32_t recno) {
    ApplyPending();
    m_cache.Trim();
    const std::vector<Step> path = Descend(key, recno);
    Position position{path.back().page, static_cast<uint32_t>(path.back().index)};
    if (position.index < Node(position.page).Count()) {
        return position;
    }
    // Past the leaf's last entry: the next leaf's first.
    if (Node(position.page).Count() == 0) {
        return Position{};
    }
    position.index -= 1;
    Next(position);
    return position;
}

void TagTree::Edge(bool last, Position& position) {
    ApplyPending();
    m_cache.Trim();
    uint32_t page = m_root;
    for (int depth = 0;; ++depth) {
        if (depth > kTagTreeMaxDepth) {
            Damaged("is deeper than 32 levels");
        }
        const IndexNode& node = Node(page);
        if (node.leaf) {
            if (node.Count() == 0) {
                position = Position{};
                if (node.root) {
                    return;
                }
                Damaged("has an empty leaf");
            }
            position = Position{page, last ? static_cast<uint32_t>(node.Count() - 1) : 0};
            return;
        }
        page = last ? node.children.back() : node.children.front();
    }
}

TagTree::Position TagTree::First() {
    Position position;
    Edge(false, position);
    return position;
}

TagTree::Position TagTree::Last() {
    Position position;
    Edge(true, position);
    return position;
}

bool TagTree::Next(Position& position) {
    m_cache.Trim();
    const IndexNode& node = Node(position.page);
    if (position.index + 1 < node.Count()) {
        ++position.index;
        return true;
    }
    const uint32_t right = node.right;
    if (right == kNoPage) {
        position = Position{};
        return false;
    }
    const IndexNode& next = Node(right);
    if (!next.leaf || next.Count() == 0) {
        Damaged("has a leaf chain that reaches a page that is no leaf or empty");
    }
    position = Position{right, 0};
    return true;
}

bool TagTree::Prev(Position& position) {
    m_cache.Trim();
    if (position.index > 0) {
        --position.index;
        return true;
    }
    const uint32_t left = Node(position.page).left;
    if (left == kNoPage) {
        position = Position{};
        return false;
    }
    const IndexNode& previous = Node(left);
    if (!previous.leaf || previous.Count() == 0) {
        Damaged("has a leaf chain that reaches a page that is no leaf or empty");
    }
    position = Position{left, static_cast<uint32_t>(previous.Count() - 1)};
    return true;
}

bool TagTree::Advance(Position& position, int direction) {
    const IndexNode& node = Node(position.page);
    const bool leavesLeaf = direction > 0 ? position.index + 1 >= node.Count() : position.index == 0;
    const uint32_t sibling = direction > 0 ? node.right : node.left;
    if (leavesLeaf && sibling != kNoPage && !m_cache.Holds(sibling)) {
        ReadLeavesAhead(position, direction);
    }
    return direction > 0 ? Next(position) : Prev(position);
}

// The leaves after the position's leaf, as the level above lists them, as
// many as fill an eighth of the cache when they decode like this leaf:
// more would leave it before the walk gets there.
void TagTree::ReadLeavesAhead(const Position& position, int direction) {
    const IndexNode& leaf = Node(position.page);
    if (position.index >= leaf.Count()) {
        return;
    }
    const size_t wanted = std::max<size_t>(2, m_cache.Budget() / (8 * std::max(leaf.Cost(), kIndexPageSize)));
    const std::vector<Step> path = Descend(KeyAt(position), RecnoAt(position));
    if (path.size() < 2 || path.back().page != position.page) {
        return;
    }
    std::vector<uint32_t> leaves;
    uint32_t parentPage = path[path.size() - 2].page;
    size_t index = path[path.size() - 2].index;
    bool first = true;
    for (int parents = 0; parentPage != kNoPage && leaves.size() < wanted && parents < 1024; ++parents) {
        const IndexNode& parent = Node(parentPage);
        if (parent.leaf || parent.children.size() != parent.Count()) {
            return;
        }
        if (direction > 0) {
            for (size_t i = first ? index + 1 : 0; i < parent.Count() && leaves.size() < wanted; ++i) {
                leaves.push_back(parent.children[i]);
            }
            parentPage = parent.right;
        } else {
            for (size_t i = first ? index : parent.Count(); i > 0 && leaves.size() < wanted; --i) {
                leaves.push_back(parent.children[i - 1]);
            }
            parentPage = parent.left;
        }
        first = false;
    }
    m_cache.Prefetch(leaves, m_keyLength, m_pad);
}

std::string_view TagTree::KeyAt(const Position& position) {
    const IndexNode& node = Node(position.page);
    if (position.index >= node.Count()) {
        Damaged("lost a position");
    }
    return node.Key(position.index);
}

uint32_t TagTree::RecnoAt(const Position& position) {
    const IndexNode& node = Node(position.page);
    if (position.index >= node.Count()) {
        Damaged("lost a position");
    }
    return node.recnos[position.index];
}

void TagTree::SetRoot(uint32_t page) {
    uint8_t root[4];
    StoreLe32(root, page);
    m_cache.File().Write(m_headerOffset, root, sizeof root);
    m_root = page;
}

// An entry holds its child's last key: after a change of a child's last
// entry the entries above follow, as far as they change.
void TagTree::UpdateSeparators(const std::vector<Step>& path, size_t level) {
    for (size_t l = level; l > 0; --l) {
        const IndexNode& child = Node(path[l].page);
        if (child.Count() == 0) {
            return;
        }
        IndexNode& parent = Node(path[l - 1].page);
        const size_t i = path[l - 1].index;
        const size_t last = child.Count() - 1;
        if (parent.Key(i) == child.Key(last) && parent.recnos[i] == child.recnos[last]) {
            return;
        }
        parent.Set(i, child.Key(last), child.recnos[last]);
        m_cache.Touch(path[l - 1].page);
    }
}

void TagTree::Changed() {
    m_version = NextTreeVersion();
}

void TagTree::Insert(std::string_view key, uint32_t recno) {
    if (!m_batched) {
        InsertNow(key, recno);
        return;
    }
    Changed();
    const size_t at = m_pendingKeys.size();
    m_pendingKeys.append(key.substr(0, m_keyLength));
    m_pendingKeys.resize(at + m_keyLength, m_pad);
    m_pendingRecnos.push_back(recno);
}

void TagTree::InsertNow(std::string_view key, uint32_t recno, std::vector<Step>* kept) {
    m_cache.Trim();
    Changed();
    std::vector<Step> path = Descend(key, recno);
    IndexNode& leaf = Node(path.back().page);
    const size_t at = path.back().index;
    leaf.Insert(at, key, recno);
    m_cache.Touch(path.back().page);
    const bool split = !leaf.Fits();
    FixAfterInsert(path, at);
    if (kept != nullptr) {
        // Without a split the pages on the path keep their entries' places.
        if (split) {
            kept->clear();
        } else {
            *kept = std::move(path);
        }
    }
}

// The next of a sorted run of inserts: into the leaf of the last one, found
// without a descent from the root, when the key lies before that leaf's
// last entry. False when it does not.
bool TagTree::InsertNear(std::vector<Step>& path, std::string_view key, uint32_t recno) {
    m_cache.Trim();
    const uint32_t page = path.back().page;
    IndexNode& leaf = Node(page);
    const size_t n = leaf.Count();
    if (n == 0 || CompareEntry(leaf.Key(n - 1), leaf.recnos[n - 1], key, recno) <= 0) {
        return false;
    }
    // Not below the last insert, which lies in this leaf.
    size_t low = std::min(path.back().index, n - 1);
    size_t high = n - 1;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (CompareEntry(leaf.Key(middle), leaf.recnos[middle], key, recno) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    Changed();
    leaf.Insert(low, key, recno);
    m_cache.Touch(page);
    path.back().index = low;
    if (!leaf.Fits()) {
        FixAfterInsert(path, low);
        path.clear();
    }
    return true;
}

// Splits the pages on the path that no longer fit, from the leaf up; a
// full root gets a new root above it.
void TagTree::FixAfterInsert(std::vector<Step>& path, size_t insertedAt) {
    for (size_t level = path.size() - 1;; --level) {
        const uint32_t page = path[level].page;
        IndexNode* node = &Node(page);
        if (node->Fits()) {
            UpdateSeparators(path, level);
            return;
        }
        const size_t n = node->Count();
        // Appends at the end of the tree leave full pages behind them.
        const size_t keep = node->SplitPoint(node->right == kNoPage && insertedAt == n - 1 ? n - 1 : n / 2);
        IndexNode* right = nullptr;
        const uint32_t rightPage = m_cache.Allocate(m_keyLength, m_pad, right);
        node = &Node(page);
        right->leaf = node->leaf;
        node->MoveTail(keep, *right);
        if (!node->Fits() || !right->Fits()) {
            Damaged("has a page that cannot be split");
        }
        right->left = page;
        right->right = node->right;
        if (node->right != kNoPage) {
            Node(node->right).left = rightPage;
            m_cache.Touch(node->right);
        }
        node->right = rightPage;
        m_cache.Touch(page);
        m_cache.Touch(rightPage);
        const std::string_view nodeLast = node->Key(node->Count() - 1);
        const std::string_view rightLast = right->Key(right->Count() - 1);
        if (level == 0) {
            node->root = false;
            IndexNode* root = nullptr;
            const uint32_t rootPage = m_cache.Allocate(m_keyLength, m_pad, root);
            root->leaf = false;
            root->root = true;
            root->Insert(0, nodeLast, node->recnos.back(), page);
            root->Insert(1, rightLast, right->recnos.back(), rightPage);
            m_cache.Touch(rootPage);
            SetRoot(rootPage);
            return;
        }
        IndexNode& parent = Node(path[level - 1].page);
        const size_t i = path[level - 1].index;
        parent.Set(i, nodeLast, node->recnos.back());
        parent.Insert(i + 1, rightLast, right->recnos.back(), rightPage);
        m_cache.Touch(path[level - 1].page);
        insertedAt = i + 1;
    }
}

bool TagTree::Erase(std::string_view key, uint32_t recno) {
    ApplyPending();
    m_cache.Trim();
    std::vector<Step> path = Descend(key, recno);
    IndexNode& leaf = Node(path.back().page);
    const size_t at = path.back().index;
    if (at >= leaf.Count() || leaf.Key(at) != key || leaf.recnos[at] != recno) {
        return false;
    }
    Changed();
    leaf.Erase(at);
    m_cache.Touch(path.back().page);
    if (leaf.Count() == 0) {
        RemoveEmpty(path, path.size() - 1);
    } else if (at == leaf.Count()) {
        UpdateSeparators(path, path.size() - 1);
    }
    return true;
}

// Drops an empty page from its level and its parent's entry for it; a
// root left with one child hands the root over to it.
void TagTree::RemoveEmpty(std::vector<Step>& path, size_t level) {
    for (;; --level) {
        const uint32_t page = path[level].page;
        IndexNode& node = Node(page);
        if (level == 0) {
            if (!node.leaf && node.Count() == 1) {
                const uint32_t child = node.children[0];
                IndexNode& only = Node(child);
                only.root = true;
                only.left = kNoPage;
                only.right = kNoPage;
                m_cache.Touch(child);
                SetRoot(child);
                m_cache.Release(page);
            }
            return;
        }
        if (node.Count() != 0) {
            UpdateSeparators(path, level);
            if (level == 1) {
                // The root may be down to one child.
                continue;
            }
            return;
        }
        if (node.left != kNoPage) {
            Node(node.left).right = node.right;
            m_cache.Touch(node.left);
        }
        if (node.right != kNoPage) {
            Node(node.right).left = node.left;
            m_cache.Touch(node.right);
        }
        m_cache.Release(page);
        IndexNode& parent = Node(path[level - 1].page);
        const size_t i = path[level - 1].index;
        parent.Erase(i);
        m_cache.Touch(path[level - 1].page);
    }
}

void TagTree::ForEach(bool descending, const std::function<void(const std::string&, uint32_t)>& visit) {
    Position position = descending ? Last() : First();
    std::string previous;
    uint32_t previousRecno = 0;
    bool first = true;
    std::string key;
    while (position.Valid()) {
        key.assign(KeyAt(position));
        const uint32_t recno = RecnoAt(position);
        if (!first) {
            const int c = CompareEntry(key, recno, previous, previousRecno);
            if (descending ? c >= 0 : c <= 0) {
                Damaged("has keys out of order");
            }
        }
        visit(key, recno);
        previous = key;
        previousRecno = recno;
        first = false;
        m_cache.Trim();
        if (!(descending ? Prev(position) : Next(position))) {
            break;
        }
    }
}

}  // namespace xbase
