#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "Diagnostics/AllocatorHook.h"
#include "Diagnostics/KXHookedObject.h"
#include "support/TestAddon.h"

namespace {

// The hook is process-wide and a fallback to malloc cannot be undone, so every
// scenario runs in a fresh copy of this test program: the "threadsafe" death-test
// style starts the program again for just this test, and there the hook is in
// its load state. The scenario's checks are ordinary EXPECTs and ASSERTs; the copy
// writes the failed ones to its error output, which the parent shows, and exits
// with 0 only when there were none.
void RunScenarioAndExit(void (*scenario)())
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        scenario();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (result.failed()) {
            ++failures;
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                result.message());
        }
    }
    std::fflush(stderr);
    // _exit: the blocks that the terminating scenarios abandon are abandoned by design.
    _exit(failures == 0 ? 0 : 1);
}

void RunInFreshProcess(void (*scenario)())
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunScenarioAndExit(scenario), ::testing::ExitedWithCode(0), "");
}

// A host allocator that counts its calls and remembers the blocks it saw. Each
// instantiation is a separate allocator with its own counters.
template <int Id>
struct CountingHost {
    static inline int allocations = 0;
    static inline int releases = 0;
    static inline size_t lastSize = 0;
    static inline void* lastAllocated = nullptr;
    static inline void* lastReleased = nullptr;

    static void* Allocate(size_t size)
    {
        ++allocations;
        lastSize = size;
        lastAllocated = std::malloc(size);
        return lastAllocated;
    }
    static void Release(void* block)
    {
        ++releases;
        lastReleased = block;
        std::free(block);
    }
    static void Reset()
    {
        allocations = releases = 0;
        lastSize = 0;
        lastAllocated = lastReleased = nullptr;
    }
};
using HostA = CountingHost<0>;
using HostB = CountingHost<1>;

void* AllocateNothing(size_t)
{
    return nullptr;
}

constexpr const char* LateAllocatorText =
    "Set allocator prior to usw of the library in order to avoid mispamtched alloc/free using default and custom allocator";

} // namespace

TEST(AllocatorHook, FirstAndRepeatedSetAllocatorRouteBlocksToTheInstalledPair)
{
    RunInFreshProcess([] {
        EXPECT_FALSE(IsProcessTerminating());
        EXPECT_NO_THROW(SetAllocator(HostA::Allocate, HostA::Release));

        void* block = ReplaceableAllocate(24);
        EXPECT_EQ(HostA::allocations, 1);
        EXPECT_EQ(HostA::lastSize, 24u);
        EXPECT_EQ(block, HostA::lastAllocated);
        ReplaceableFree(block);
        EXPECT_EQ(HostA::releases, 1);
        EXPECT_EQ(HostA::lastReleased, block);

        // No block fell back to malloc yet, so the pair may be replaced.
        EXPECT_NO_THROW(SetAllocator(HostB::Allocate, HostB::Release));
        block = ReplaceableAllocate(8);
        ReplaceableFree(block);
        EXPECT_EQ(HostB::allocations, 1);
        EXPECT_EQ(HostB::releases, 1);
        EXPECT_EQ(HostB::lastReleased, block);
        EXPECT_EQ(HostA::allocations, 1);
        EXPECT_EQ(HostA::releases, 1);
    });
}

TEST(AllocatorHook, SetAllocatorAfterAFallbackThrowsAndChangesNothing)
{
    RunInFreshProcess([] {
        // Null functions are stored too: the allocation below falls back to malloc.
        SetAllocator(HostA::Allocate, HostA::Release);
        SetAllocator(nullptr, nullptr);
        void* fallback = ReplaceableAllocate(16);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(HostA::allocations, 0);
        ReplaceableFree(fallback); // back to free: no free function installed
        EXPECT_EQ(HostA::releases, 0);

        SetProcessTerminating();
        try {
            SetAllocator(HostB::Allocate, HostB::Release);
            ADD_FAILURE() << "SetAllocator after a fallback allocation did not throw";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), LateAllocatorText);
        }

        // Nothing changed: still terminating, and the refused pair is not used.
        EXPECT_TRUE(IsProcessTerminating());
        void* block = ReplaceableAllocate(16);
        ReplaceableFree(block);
        EXPECT_EQ(HostB::allocations, 0);
        EXPECT_EQ(HostB::releases, 0);
        std::free(block);

        // A second attempt is refused the same way: the fallback stays recorded.
        EXPECT_THROW(SetAllocator(HostB::Allocate, HostB::Release), std::exception);
    });
}

TEST(AllocatorHook, FallbackWithoutAnyAllocatorKeepsUsingMallocAndFree)
{
    RunInFreshProcess([] {
        void* block = ReplaceableAllocate(32);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, 32);
        EXPECT_THROW(SetAllocator(HostA::Allocate, HostA::Release), std::exception);
        void* second = ReplaceableAllocate(8);
        ReplaceableFree(second);
        ReplaceableFree(block);
        EXPECT_EQ(HostA::allocations, 0);
        EXPECT_EQ(HostA::releases, 0);
        EXPECT_FALSE(IsProcessTerminating());
    });
}

TEST(AllocatorHook, TerminatingIgnoresReleasesAndTakesMallocUntilSetAllocator)
{
    RunInFreshProcess([] {
        SetAllocator(HostA::Allocate, HostA::Release);
        void* hostBlock = ReplaceableAllocate(40);
        ASSERT_EQ(HostA::allocations, 1);

        SetProcessTerminating();
        EXPECT_TRUE(IsProcessTerminating());
        ReplaceableFree(hostBlock);
        EXPECT_EQ(HostA::releases, 0);

        void* lateBlock = ReplaceableAllocate(12);
        ASSERT_NE(lateBlock, nullptr);
        EXPECT_EQ(HostA::allocations, 1);
        ReplaceableFree(lateBlock);
        EXPECT_EQ(HostA::releases, 0);

        // Those malloc blocks were not fallbacks: SetAllocator still succeeds
        // and clears the flag.
        EXPECT_NO_THROW(SetAllocator(HostB::Allocate, HostB::Release));
        EXPECT_FALSE(IsProcessTerminating());
        void* block = ReplaceableAllocate(4);
        ReplaceableFree(block);
        EXPECT_EQ(HostB::allocations, 1);
        EXPECT_EQ(HostB::releases, 1);

        std::free(lateBlock);
        std::free(hostBlock);
    });
}

TEST(AllocatorHook, TerminatingWithoutAllocatorAbandonsMallocBlocks)
{
    RunInFreshProcess([] {
        SetProcessTerminating();
        void* block = ReplaceableAllocate(20);
        ASSERT_NE(block, nullptr);
        ReplaceableFree(block);
        // Still usable: the release above did not free it.
        std::memset(block, 0, 20);
        std::free(block);
        EXPECT_NO_THROW(SetAllocator(nullptr, nullptr));
        EXPECT_FALSE(IsProcessTerminating());
    });
}

TEST(AllocatorHook, NullBlockFromTheAllocatorIsPassedOn)
{
    RunInFreshProcess([] {
        SetAllocator(AllocateNothing, HostA::Release);
        EXPECT_EQ(ReplaceableAllocate(64), nullptr);
    });
}

namespace {

struct Small : KXHookedObject {
    int value = 7;
};

struct HandleBase : KXHookedObject {
    virtual ~HandleBase() = default;
};

struct LargeImpl : HandleBase {
    char payload[200] = {};
};

struct Counted : KXHookedObject {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

struct alignas(64) Wide : KXHookedObject {
    char payload[10] = {};
};

struct Throwing : KXHookedObject {
    Throwing() { throw 42; }
};

struct alignas(128) WideThrowing : KXHookedObject {
    WideThrowing() { throw 42; }
};

bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// One allocation form of the hooked objects paired with one release form.
struct OperatorPair {
    const char* name;
    void* (*allocate)(size_t);
    void (*release)(void*, size_t);
    size_t alignment;
};

constexpr std::align_val_t Align64{64};

const OperatorPair operatorPairs[] = {
    {"new / delete", [](size_t n) { return KXHookedObject::operator new(n); },
        [](void* p, size_t) { KXHookedObject::operator delete(p); }, 1},
    {"new / sized delete", [](size_t n) { return KXHookedObject::operator new(n); },
        [](void* p, size_t n) { KXHookedObject::operator delete(p, n); }, 1},
    {"new / nothrow delete", [](size_t n) { return KXHookedObject::operator new(n); },
        [](void* p, size_t) { KXHookedObject::operator delete(p, std::nothrow); }, 1},
    {"nothrow new / delete", [](size_t n) { return KXHookedObject::operator new(n, std::nothrow); },
        [](void* p, size_t) { KXHookedObject::operator delete(p); }, 1},
    {"new[] / delete[]", [](size_t n) { return KXHookedObject::operator new[](n); },
        [](void* p, size_t) { KXHookedObject::operator delete[](p); }, 1},
    {"new[] / sized delete[]", [](size_t n) { return KXHookedObject::operator new[](n); },
        [](void* p, size_t n) { KXHookedObject::operator delete[](p, n); }, 1},
    {"new[] / nothrow delete[]", [](size_t n) { return KXHookedObject::operator new[](n); },
        [](void* p, size_t) { KXHookedObject::operator delete[](p, std::nothrow); }, 1},
    {"nothrow new[] / delete[]", [](size_t n) { return KXHookedObject::operator new[](n, std::nothrow); },
        [](void* p, size_t) { KXHookedObject::operator delete[](p); }, 1},
    {"aligned new / delete", [](size_t n) { return KXHookedObject::operator new(n, Align64); },
        [](void* p, size_t) { KXHookedObject::operator delete(p, Align64); }, 64},
    {"aligned new / sized delete", [](size_t n) { return KXHookedObject::operator new(n, Align64); },
        [](void* p, size_t n) { KXHookedObject::operator delete(p, n, Align64); }, 64},
    {"aligned new / nothrow delete", [](size_t n) { return KXHookedObject::operator new(n, Align64); },
        [](void* p, size_t) { KXHookedObject::operator delete(p, Align64, std::nothrow); }, 64},
    {"aligned nothrow new / delete", [](size_t n) { return KXHookedObject::operator new(n, Align64, std::nothrow); },
        [](void* p, size_t) { KXHookedObject::operator delete(p, Align64); }, 64},
    {"aligned new[] / delete[]", [](size_t n) { return KXHookedObject::operator new[](n, Align64); },
        [](void* p, size_t) { KXHookedObject::operator delete[](p, Align64); }, 64},
    {"aligned new[] / sized delete[]", [](size_t n) { return KXHookedObject::operator new[](n, Align64); },
        [](void* p, size_t n) { KXHookedObject::operator delete[](p, n, Align64); }, 64},
    {"aligned new[] / nothrow delete[]", [](size_t n) { return KXHookedObject::operator new[](n, Align64); },
        [](void* p, size_t) { KXHookedObject::operator delete[](p, Align64, std::nothrow); }, 64},
    {"aligned nothrow new[] / delete[]",
        [](size_t n) { return KXHookedObject::operator new[](n, Align64, std::nothrow); },
        [](void* p, size_t) { KXHookedObject::operator delete[](p, Align64); }, 64},
};

} // namespace

TEST(HookedObject, EveryAllocationFormGoesThroughTheHook)
{
    RunInFreshProcess([] {
        SetAllocator(HostA::Allocate, HostA::Release);
        for (const OperatorPair& pair : operatorPairs) {
            SCOPED_TRACE(pair.name);
            HostA::Reset();
            void* p = pair.allocate(40);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, pair.alignment));
            EXPECT_EQ(HostA::allocations, 1);
            EXPECT_GE(HostA::lastSize, 40u);
            void* block = HostA::lastAllocated;
            std::memset(p, 0xA5, 40); // the whole object lies inside the host block
            pair.release(p, 40);
            EXPECT_EQ(HostA::releases, 1);
            EXPECT_EQ(HostA::lastReleased, block);
        }
    });
}

TEST(HookedObject, NewAndDeleteExpressionsReachTheHook)
{
    RunInFreshProcess([] {
        SetAllocator(HostA::Allocate, HostA::Release);

        Small* small = new Small;
        EXPECT_EQ(HostA::allocations, 1);
        EXPECT_EQ(static_cast<void*>(small), HostA::lastAllocated);
        delete small;
        EXPECT_EQ(HostA::releases, 1);
        EXPECT_EQ(HostA::lastReleased, HostA::lastAllocated);

        // Deleted through its base: the virtual destructor releases the full object.
        HostA::Reset();
        HandleBase* handle = new LargeImpl;
        EXPECT_GE(HostA::lastSize, sizeof(LargeImpl));
        delete handle;
        EXPECT_EQ(HostA::releases, 1);
        EXPECT_EQ(HostA::lastReleased, HostA::lastAllocated);

        HostA::Reset();
        Counted* many = new Counted[3];
        EXPECT_EQ(Counted::alive, 3);
        delete[] many;
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(HostA::releases, 1);
        EXPECT_EQ(HostA::lastReleased, HostA::lastAllocated);

        HostA::Reset();
        Small* quiet = new (std::nothrow) Small;
        ASSERT_NE(quiet, nullptr);
        EXPECT_EQ(quiet->value, 7);
        delete quiet;
        EXPECT_EQ(HostA::allocations, 1);
        EXPECT_EQ(HostA::releases, 1);

        // Over-aligned objects lie inside a larger host block, which is what is released.
        HostA::Reset();
        Wide* wide = new Wide;
        EXPECT_TRUE(IsAligned(wide, 64));
        delete wide;
        Wide* wides = new Wide[2];
        EXPECT_TRUE(IsAligned(wides, 64));
        delete[] wides;
        EXPECT_EQ(HostA::allocations, 2);
        EXPECT_EQ(HostA::releases, 2);
        EXPECT_EQ(HostA::lastReleased, HostA::lastAllocated);
    });
}

TEST(HookedObject, ThrowingConstructorGivesTheBlockBack)
{
    RunInFreshProcess([] {
        SetAllocator(HostA::Allocate, HostA::Release);
        EXPECT_THROW(new Throwing, int);
        EXPECT_THROW(new (std::nothrow) Throwing, int);
        EXPECT_THROW(new Throwing[2], int);
        EXPECT_THROW(new WideThrowing, int);
        EXPECT_THROW(new (std::nothrow) WideThrowing, int);
        EXPECT_EQ(HostA::allocations, 5);
        EXPECT_EQ(HostA::releases, 5);
    });
}

TEST(HookedObject, NoBlockFromTheHost)
{
    RunInFreshProcess([] {
        SetAllocator(AllocateNothing, HostA::Release);
        EXPECT_THROW(new Small, std::bad_alloc);
        EXPECT_THROW(new Wide, std::bad_alloc);
        EXPECT_EQ(new (std::nothrow) Small, nullptr);
        EXPECT_EQ(new (std::nothrow) Wide, nullptr);
        // A size that cannot be padded for alignment is refused before the host is asked.
        EXPECT_EQ(KXHookedObject::operator new(SIZE_MAX - 8, Align64, std::nothrow), nullptr);
        EXPECT_EQ(HostA::releases, 0);
    });
}

// The host unloads an add-on and lives on, its memory manager with it: an
// add-on's services stop at unload, and what the add-on's copy of the library
// frees afterwards (the add-on object and its handlers, as they are destroyed)
// still goes back to the host. Were stopping to mark the process as terminating,
// every such release would be dropped, and each unload would leak.
TEST(HookedObject, StoppingAnAddonsServicesKeepsReleasingToTheHost)
{
    RunInFreshProcess([] {
        SetAllocator(HostA::Allocate, HostA::Release);
        Small* made = new Small;
        void* const block = made;
        {
            korvex::test::TestAddon addon;
            addon.StopConcurrentServices();
            EXPECT_FALSE(IsProcessTerminating());
            const int released = HostA::releases;
            delete made;
            EXPECT_EQ(HostA::releases, released + 1);
            EXPECT_EQ(HostA::lastReleased, block);
        }
        // The add-on's own objects went back as well.
        EXPECT_EQ(HostA::releases, HostA::allocations);
    });
}
