#include "platform/physics/PhysicsLayers.h"

#include "platform/content/Content.h"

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

const LayerSeparation *PhysicsLayers::SeparationOf(int layer) const {
    for (const LayerSeparation &entry : separate)
        if (entry.layer == layer)
            return &entry;
    return nullptr;
}

namespace {

Result<void> ParseSeparate(const nlohmann::json &doc, PhysicsLayers &table) {
    const auto separate = doc.find("separate");
    if (separate == doc.end())
        return Success();
    if (!separate->is_array())
        return Error{
            "physics layers: \"separate\" must be an array of {\"layer\", \"cellSize\", \"strength\"} objects"};
    for (std::size_t i = 0; i < separate->size(); ++i) {
        const auto &entry = (*separate)[i];
        const std::string where = "physics layers: separate[" + std::to_string(i) + "]";
        if (!entry.is_object())
            return Error{where + " must be an object with \"layer\" and \"cellSize\""};
        for (const auto &[key, value] : entry.items())
            if (key != "layer" && key != "cellSize" && key != "strength")
                return Error{where + ": unknown key \"" + key + "\" (expected layer, cellSize, strength)"};
        const auto name = entry.find("layer");
        if (name == entry.end() || !name->is_string())
            return Error{where + ".layer: expected a layer name"};
        LayerSeparation separation;
        separation.layer = table.Find(name->get_ref<const std::string &>());
        if (separation.layer < 0)
            return Error{where + ".layer: unknown layer \"" + name->get_ref<const std::string &>() +
                         "\" (not in \"layers\")"};
        if (table.SeparationOf(separation.layer))
            return Error{where + ".layer: \"" + name->get_ref<const std::string &>() + "\" is separated twice"};
        const auto cellSize = entry.find("cellSize");
        if (cellSize == entry.end() || !cellSize->is_number() || !(cellSize->get<double>() > 0.0))
            return Error{where + ".cellSize: expected a number above 0 (world units)"};
        separation.cellSize = cellSize->get<float>();
        if (const auto strength = entry.find("strength"); strength != entry.end()) {
            if (!strength->is_number() || !(strength->get<double>() > 0.0) || strength->get<double>() > 1.0)
                return Error{where + ".strength: expected a number above 0 and at most 1"};
            separation.strength = strength->get<float>();
        }
        table.separate.push_back(separation);
    }
    return Success();
}

} // namespace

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

    if (Result<void> separate = ParseSeparate(doc, table); !separate)
        return separate.Fault();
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

Result<PhysicsLayers> LoadPhysicsLayers(const ContentLibrary &content) {
    Result<std::string> text = content.ReadFile("physics.json");
    if (!text)
        return PhysicsLayers{};
    Result<PhysicsLayers> layers = ParsePhysicsLayers(*text);
    if (!layers)
        return Error{"physics.json: " + layers.Fault().message};
    return layers;
}

} // namespace platform
