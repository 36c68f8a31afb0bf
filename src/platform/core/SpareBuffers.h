#pragma once
// Memory for the vectors that scene objects and components fill while they live (children, particles, animation
// targets, line points). An owner hands its vectors back when it goes, and the next one grows into a spare at least
// as large, so spawning and removal reuse memory once the game is warm instead of going to the heap each time. Spare
// vectors are kept by capacity, one list per power of two. Single-threaded, as the scene is.
//
//   ~ParticleBurst() { SpareBuffers<Particle>::Give(_particles); }
//   SpareBuffers<Particle>::Reserve(_particles, _particles.size() + count);

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

namespace platform {

namespace spare_buffers {
// Every element type's ReserveAhead, listed the first time that type's pool is used, so that a warm-up's end can make
// room in all of them (the particles' and the animation targets' as well as the scene's own) without naming them.
inline std::vector<void (*)(float)> &Kinds() {
    static std::vector<void (*)(float)> *const kinds = new std::vector<void (*)(float)>;
    return *kinds;
}
} // namespace spare_buffers

// `count` and `share` more of it (0.5: half as much again), rounded up: what a reserve ahead makes room for.
inline std::size_t WithShareAhead(std::size_t count, float share) {
    return count + static_cast<std::size_t>(std::ceil(share * static_cast<float>(count)));
}

// Room in `list` for `share` more than its capacity, which is at least the longest it has been.
template <typename List> void ReserveShareAhead(List &list, float share) {
    list.reserve(WithShareAhead(list.capacity(), share));
}

// ReserveAhead of every element type's pool used so far.
inline void ReserveAheadEverySpareBuffer(float share) {
    for (void (*reserveAhead)(float) : spare_buffers::Kinds())
        reserveAhead(share);
}

template <typename T> class SpareBuffers {
public:
    // Room for at least `count` elements in `buffer`, which keeps what it holds. A buffer that has to grow takes a
    // spare of the smallest class that fits and hands its old memory back.
    static void Reserve(std::vector<T> &buffer, std::size_t count) {
        if (buffer.capacity() >= count)
            return;
        const int sizeClass = std::bit_width(count - 1);
        std::vector<T> larger;
        if (sizeClass < kClasses) {
            std::vector<std::vector<T>> &spares = Class(sizeClass).spares;
            if (spares.empty())
                Refill(sizeClass);
            larger.swap(spares.back());
            spares.pop_back();
            SizeClass &c = Class(sizeClass);
            if (c.made > spares.size())
                c.peak = std::max(c.peak, c.made - spares.size());
        } else {
            larger.reserve(count);
        }
        larger.insert(larger.end(), std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
        Give(buffer);
        buffer.swap(larger);
    }

    // Keeps the buffer's memory for later owners; the buffer is left empty and without memory.
    static void Give(std::vector<T> &buffer) {
        if (buffer.capacity() == 0)
            return;
        buffer.clear();
        // Filed under the largest power of two it holds, so every spare of a class fits what that class promises.
        const int sizeClass = std::bit_width(buffer.capacity()) - 1;
        std::vector<T> kept;
        kept.swap(buffer);
        if (sizeClass < kClasses)
            Class(sizeClass).spares.push_back(std::move(kept));
    }

    // Spares for `share` more owners in each class than held one of its buffers at once so far (0.25: a quarter
    // more), made now: at a moment the caller picks (the end of a warm-up), so that a crowd which later peaks a
    // little higher than it did finds them made instead of refilling in play.
    static void ReserveAhead(float share) {
        for (int sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
            SizeClass &c = Class(sizeClass);
            const std::size_t wanted = WithShareAhead(c.peak, share);
            if (wanted > c.made)
                Make(sizeClass, wanted - c.made);
        }
    }

private:
    // Beyond 2^31 elements a buffer is not worth keeping.
    static constexpr int kClasses = 32;
    struct SizeClass {
        std::vector<std::vector<T>> spares;
        std::size_t made = 0;
        // The most buffers of the class out with owners at once.
        std::size_t peak = 0;
    };
    // Never destroyed: owners that go during the program's exit (after statics are torn down) still hand back.
    static SizeClass &Class(int sizeClass) {
        static SizeClass *const classes = [] {
            spare_buffers::Kinds().push_back(&SpareBuffers::ReserveAhead);
            return new SizeClass[kClasses];
        }();
        return classes[sizeClass];
    }

    // A class that ran dry grows by half of what it has made, as a vector grows: a crowd that later peaks a little
    // higher than it did while warming up still finds its buffers made.
    static void Refill(int sizeClass) { Make(sizeClass, std::max<std::size_t>(1, Class(sizeClass).made / 2)); }

    static void Make(int sizeClass, std::size_t more) {
        SizeClass &c = Class(sizeClass);
        // Room for every buffer of the class to come back: handing one back never grows the list.
        c.spares.reserve(std::max(c.made + more, c.spares.size() + more));
        for (std::size_t i = 0; i < more; ++i) {
            c.spares.emplace_back();
            c.spares.back().reserve(std::size_t{1} << sizeClass);
        }
        c.made += more;
    }
};

} // namespace platform
