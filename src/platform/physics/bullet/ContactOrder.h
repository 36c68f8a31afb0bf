#pragma once
// Puts a step's touching pairs in delivery order: by the first collider's serial, then the second's (the order in
// which they started acting, never addresses), each pair once.

#include "platform/physics/bullet/ContactPair.h"

#include <cstdint>
#include <vector>

namespace platform::bullet {

class ContactOrder {
public:
    // `highestSerial`: no pair's serial is above it.
    void SortUnique(std::vector<ContactPair> &pairs, std::uint32_t highestSerial);

private:
    std::vector<ContactPair> _scratch;
};

} // namespace platform::bullet
