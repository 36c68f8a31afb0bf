#include "platform/core/SpareBuffers.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

// Each test uses an element type of its own, so that spares left by one test are not taken by another.
template <int Tag> struct Element { int value = 0; };

TEST(SpareBuffers, AVectorHandedBackIsTakenByTheNextThatFitsIt) {
    using E = Element<1>;
    std::vector<E> first;
    SpareBuffers<E>::Reserve(first, 10);
    ASSERT_GE(first.capacity(), 10u);
    const E *memory = first.data();
    SpareBuffers<E>::Give(first);
    EXPECT_EQ(first.capacity(), 0u) << "the memory now belongs to the spares";

    std::vector<E> second;
    SpareBuffers<E>::Reserve(second, 9);
    EXPECT_EQ(second.data(), memory) << "the same size class reuses the spare";
    EXPECT_TRUE(second.empty());
}

// Hands back a vector of one capacity, asks for another: whether the ask got the memory handed back. Each call site
// has an element type of its own, so no spare crosses from one case to the next.
template <int Tag> bool TakesTheSpare(std::size_t handedBack, std::size_t asked) {
    using E = Element<Tag>;
    std::vector<E> held;
    held.reserve(handedBack);
    const E *memory = held.data();
    SpareBuffers<E>::Give(held);
    std::vector<E> asking;
    SpareBuffers<E>::Reserve(asking, asked);
    EXPECT_GE(asking.capacity(), asked);
    return asking.data() == memory;
}

TEST(SpareBuffers, ASpareIsTakenOnlyByAVectorItFits) {
    EXPECT_TRUE(TakesTheSpare<10>(8, 8)) << "a power of two serves its own class";
    EXPECT_TRUE(TakesTheSpare<11>(8, 5)) << "and smaller requests rounded up to it";
    EXPECT_FALSE(TakesTheSpare<12>(8, 9)) << "one element more needs the next class";
    EXPECT_FALSE(TakesTheSpare<13>(12, 12)) << "an odd capacity is filed under the power of two below it";
    EXPECT_TRUE(TakesTheSpare<14>(12, 8)) << "and serves that class";
}

TEST(SpareBuffers, GrowingKeepsTheElementsInOrderAndHandsTheSmallerMemoryBack) {
    using E = Element<3>;
    std::vector<E> buffer;
    SpareBuffers<E>::Reserve(buffer, 3);
    for (int i = 0; i < 3; ++i)
        buffer.push_back({i});
    const E *small = buffer.data();
    SpareBuffers<E>::Reserve(buffer, 20);
    ASSERT_EQ(buffer.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buffer[static_cast<std::size_t>(i)].value, i);
    std::vector<E> other;
    SpareBuffers<E>::Reserve(other, 4);
    EXPECT_EQ(other.data(), small) << "the memory it grew out of is a spare";
}

} // namespace
