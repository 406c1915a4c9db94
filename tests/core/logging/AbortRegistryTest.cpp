#include "core/logging/AbortRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

class Operation : public IAbortable {
public:
    explicit Operation(AbortRegistry* registry = nullptr) : m_registry(registry) {}
    void Abort() override {
        ++aborts;
        if (m_registry) m_registry->Unregister(this);
    }
    std::atomic<int> aborts{0};

private:
    AbortRegistry* m_registry;
};

// True once the condition holds; false when a minute passed without it.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

// Nothing alive to wait for: AbortAll returns instead of waiting for ever.
// Run on a detached thread so that a hang fails the test instead of
// blocking it.
TEST(AbortRegistryTest, ReturnsAtOnceWhenNothingAliveIsRegistered) {
    struct Case {
        const char* name;
        bool registerDeadObject;
    };
    for (const Case& c : {Case{"empty", false}, Case{"only a destroyed object", true}}) {
        SCOPED_TRACE(c.name);
        auto registry = std::make_shared<AbortRegistry>();
        if (c.registerDeadObject) {
            auto gone = std::make_shared<Operation>();
            registry->Register(gone);
        }
        auto returned = std::make_shared<std::promise<void>>();
        std::future<void> done = returned->get_future();
        std::thread([registry, returned] {
            registry->AbortAll();
            returned->set_value();
        }).detach();
        EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
}

TEST(AbortRegistryTest, EachObjectAbortedOncePerCall) {
    AbortRegistry registry;
    auto operation = std::make_shared<Operation>(&registry);
    registry.Register(operation);
    registry.Register(operation);
    registry.AbortAll();
    EXPECT_EQ(operation->aborts, 1);
    registry.AbortAll();
    EXPECT_EQ(operation->aborts, 2);
}

TEST(AbortRegistryTest, DestroyedObjectsDropOut) {
    AbortRegistry registry;
    auto gone = std::make_shared<Operation>();
    registry.Register(gone);
    gone.reset();
    auto kept = std::make_shared<Operation>(&registry);
    registry.Register(kept);
    EXPECT_EQ(registry.RegisteredCount(), 1u);
    registry.AbortAll();
    EXPECT_EQ(kept->aborts, 1);
}

TEST(AbortRegistryTest, WaitsForAnAbortedObjectToUnregisterFromAnotherThread) {
    auto registry = std::make_shared<AbortRegistry>();
    auto operation = std::make_shared<Operation>();
    registry->Register(operation);
    auto returned = std::make_shared<std::promise<void>>();
    std::future<void> done = returned->get_future();
    std::thread([registry, returned] {
        registry->AbortAll();
        returned->set_value();
    }).detach();
    ASSERT_TRUE(WaitUntil([&] { return operation->aborts > 0; }));
    // The registry's lock is free once AbortAll waits (or has wrongly returned).
    EXPECT_EQ(registry->RegisteredCount(), 1u);
    // An early return shows within this time; a loaded machine can only hide it.
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    registry->Unregister(operation.get());
    EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST(AbortRegistryTest, DestructionOfAnAbortedObjectEndsTheWait) {
    AbortRegistry registry;
    auto operation = std::make_shared<Operation>();
    registry.Register(operation);
    std::thread dropper([&] {
        WaitUntil([&] { return operation->aborts > 0; });
        operation.reset();
    });
    registry.AbortAll();
    dropper.join();
    EXPECT_FALSE(operation);
}

// An operation whose Abort fails neither escapes AbortAll nor keeps the
// others from being aborted, and AbortAll does not wait for it to end.
TEST(AbortRegistryTest, FailingAbortNeverEscapes) {
    class Failing : public IAbortable {
    public:
        explicit Failing(bool standardError) : m_standardError(standardError) {}
        void Abort() override {
            ++aborts;
            if (m_standardError) throw std::runtime_error("not implemented");
            throw 7;
        }
        std::atomic<int> aborts{0};

    private:
        bool m_standardError;
    };
    for (const bool standardError : {true, false}) {
        SCOPED_TRACE(standardError ? "std::exception" : "other type");
        auto registry = std::make_shared<AbortRegistry>();
        auto before = std::make_shared<Operation>(registry.get());
        auto failing = std::make_shared<Failing>(standardError);
        auto after = std::make_shared<Operation>(registry.get());
        registry->Register(before);
        registry->Register(failing);
        registry->Register(after);
        auto returned = std::make_shared<std::promise<void>>();
        std::future<void> done = returned->get_future();
        // The failing operation stays alive: a wait for it would hang.
        std::thread([registry, returned] {
            try {
                registry->AbortAll();
                returned->set_value();
            } catch (...) {
                returned->set_exception(std::current_exception());
            }
        }).detach();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_NO_THROW(done.get());
        EXPECT_EQ(before->aborts, 1);
        EXPECT_EQ(failing->aborts, 1);
        EXPECT_EQ(after->aborts, 1);
    }
}
