#include "platform/physics/PhysicsLayers.h"

#include <nlohmann/json.hpp>

namespace platform {

int PhysicsLayers::Find(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t PhysicsLayers::Mask(std::string_view name) const {
    const int layer = Find(name);
    return layer < 0 ? 0u : (1u << layer);
}

bool PhysicsLayers::Collide(int a, int b) const {
    if (a < 0 || b < 0 || a >= static_cast<int>(collidesWith.size()) || b >= static_cast<int>(collidesWith.size()))
        return false;
    return (collidesWith[a] >> b) & 1u;
}

void PhysicsLayers::Ignore(int a, int b) {
    if (a < 0 || b < 0 || a >= static_cast<int>(collidesWith.size()) || b >= static_cast<int>(collidesWith.size()))
        return;
    collidesWith[a] &= ~(1u << b);
    collidesWith[b] &= ~(1u << a);
}

bool PhysicsLayers::Add(std::string_view name) {
    if (Find(name) >= 0 || static_cast<int>(names.size()) >= kMaxLayers)
        return false;
    names.emplace_back(name);
    collidesWith.push_back(kAllLayers);
    return true;
}

Result<PhysicsLayers> ParsePhysicsLayers(std::string_view jsonText) {
    // The non-throwing parse: our code does not throw, and the web build has exceptions off.
    const nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false, true);
    if (doc.is_discarded())
        return Error{"physics layers: not valid JSON"};
    if (!doc.is_object())
        return Error{"physics layers: expected an object with \"layers\" and \"ignore\""};

    PhysicsLayers table;
    table.names.clear();
    table.collidesWith.clear();
    const auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array())
        return Error{"physics layers: \"layers\" must be an array of names"};
    bool hasDefault = false;
    for (const auto &name : *layers)
        hasDefault = hasDefault || (name.is_string() && name.get_ref<const std::string &>() == "Default");
    if (!hasDefault)
        table.Add("Default");
    for (std::size_t i = 0; i < layers->size(); ++i) {
        const auto &name = (*layers)[i];
        if (!name.is_string() || name.get_ref<const std::string &>().empty())
            return Error{"physics layers: layers[" + std::to_string(i) + "] must be a non-empty name"};
        const std::string &text = name.get_ref<const std::string &>();
        if (table.Find(text) >= 0)
            return Error{"physics layers: layer \"" + text + "\" is listed twice"};
        if (!table.Add(text))
            return Error{"physics layers: more than " + std::to_string(PhysicsLayers::kMaxLayers) + " layers"};
    }

    const auto ignore = doc.find("ignore");
    if (ignore == doc.end())
        return table;
    if (!ignore->is_array())
        return Error{"physics layers: \"ignore\" must be an array of [layer, layer] pairs"};
    for (std::size_t i = 0; i < ignore->size(); ++i) {
        const auto &pair = (*ignore)[i];
        const std::string where = "physics layers: ignore[" + std::to_string(i) + "]";
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            return Error{where + " must be a pair of layer names"};
        const int a = table.Find(pair[0].get_ref<const std::string &>());
        const int b = table.Find(pair[1].get_ref<const std::string &>());
        if (a < 0 || b < 0)
            return Error{where + ": unknown layer \"" + pair[a < 0 ? 0 : 1].get_ref<const std::string &>() +
                         "\" (not in \"layers\")"};
        table.Ignore(a, b);
    }
    return table;
}

} // namespace platform
