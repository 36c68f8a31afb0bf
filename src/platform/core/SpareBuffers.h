#pragma once
// Memory for the vectors that components fill while they live (particles, animation targets, line points). A
// component hands its vectors back when it goes, and the next instance grows into one at least as large, so spawning
// and removal reuse memory once the game is warm instead of going to the heap each time. Spare vectors are kept by
// capacity, one list per power of two. Single-threaded, as the scene is.
//
//   ~ParticleBurst() { SpareBuffers<Particle>::Give(_particles); }
//   SpareBuffers<Particle>::Reserve(_particles, _particles.size() + count);

#include <bit>
#include <cstddef>
#include <iterator>
#include <vector>

namespace platform {

template <typename T> class SpareBuffers {
public:
    // Room for at least `count` elements in `buffer`, which keeps what it holds. A buffer that has to grow takes the
    // smallest class of spare that fits (a new one of that class when none is left) and hands its old memory back.
    static void Reserve(std::vector<T> &buffer, std::size_t count) {
        if (buffer.capacity() >= count)
            return;
        const int sizeClass = std::bit_width(count - 1);
        std::vector<T> larger;
        if (sizeClass < kClasses && !Spares()[sizeClass].empty()) {
            larger.swap(Spares()[sizeClass].back());
            Spares()[sizeClass].pop_back();
        } else {
            larger.reserve(std::size_t{1} << sizeClass);
        }
        larger.insert(larger.end(), std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
        Give(buffer);
        buffer.swap(larger);
    }

    // Keeps the buffer's memory for later instances; the buffer is left empty and without memory.
    static void Give(std::vector<T> &buffer) {
        if (buffer.capacity() == 0)
            return;
        buffer.clear();
        // Filed under the largest power of two it holds, so every spare of a class fits what that class promises.
        const int sizeClass = std::bit_width(buffer.capacity()) - 1;
        std::vector<T> kept;
        kept.swap(buffer);
        if (sizeClass < kClasses)
            Spares()[sizeClass].push_back(std::move(kept));
    }

private:
    // Beyond 2^31 elements a buffer is not worth keeping.
    static constexpr int kClasses = 32;
    using Lists = std::vector<std::vector<T>>[kClasses];
    static Lists &Spares() {
        static Lists spares;
        return spares;
    }
};

} // namespace platform
