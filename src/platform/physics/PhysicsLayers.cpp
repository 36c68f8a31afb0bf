/*
 * Holds the lookups on the layer table and builds that table from JSON. A layer's index in names
 * is also its row in collidesWith and its bit in every mask, so the two vectors must grow
 * together. Parsing reads "layers" first, because "separate" and "ignore" turn names into those
 * indices, and the first fault ends it with no table returned.
 */
#include "platform/physics/PhysicsLayers.h"

#include "platform/content/ContentLibrary.h"
#include "platform/content/Json.h"

namespace platform {

int PhysicsLayers::Find(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t PhysicsLayers::Mask(std::string_view name) const {
    const int layer = Find(name);
    // The -1 of an unknown name is caught before the shift, since shifting by a negative count is
    // undefined. Layer 3 gives 8.
    return layer < 0 ? 0u : (1u << layer);
}

bool PhysicsLayers::Collide(int a, int b) const {
    // Numbers outside the table, including the -1 from Find, collide with nothing.
    if (a < 0 || b < 0 || a >= static_cast<int>(collidesWith.size()) || b >= static_cast<int>(collidesWith.size()))
        return false;
    // With a row of binary 101, layer a collides with layers 0 and 2 but not with 1.
    return (collidesWith[a] >> b) & 1u;
}

void PhysicsLayers::Ignore(int a, int b) {
    if (a < 0 || b < 0 || a >= static_cast<int>(collidesWith.size()) || b >= static_cast<int>(collidesWith.size()))
        return;
    // Both rows are cleared to keep the table symmetric. When a equals b, the layer stops
    // colliding with itself.
    collidesWith[a] &= ~(1u << b);
    collidesWith[b] &= ~(1u << a);
}

bool PhysicsLayers::Add(std::string_view name) {
    if (Find(name) >= 0 || static_cast<int>(names.size()) >= kMaxLayers)
        return false;
    names.emplace_back(name);
    // Older rows need no update: they also started with all bits set, and Ignore refuses numbers
    // beyond the table, so their bit for the new layer is still on.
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

Result<void> ParseSeparate(const Json &doc, PhysicsLayers &table) {
    const Json *separate = doc.Find("separate");
    if (!separate)
        return Success();
    if (!separate->IsArray())
        return Error{
            "physics layers: \"separate\" must be an array of {\"layer\", \"cellSize\", \"strength\"} objects"};
    for (std::size_t i = 0; i < separate->Size(); ++i) {
        const Json &entry = (*separate)[i];
        const std::string where = "physics layers: separate[" + std::to_string(i) + "]";
        if (!entry.IsObject())
            return Error{where + " must be an object with \"layer\" and \"cellSize\""};
        // Unknown keys are refused so that a misspelt optional "strength" is reported instead of
        // quietly leaving the default of 1.
        for (const auto &[key, value] : entry.Members())
            if (key != "layer" && key != "cellSize" && key != "strength")
                return Error{where + ": unknown key \"" + key + "\" (expected layer, cellSize, strength)"};
        const Json *name = entry.Find("layer");
        if (!name || !name->IsString())
            return Error{where + ".layer: expected a layer name"};
        LayerSeparation separation;
        separation.layer = table.Find(name->AsString());
        if (separation.layer < 0)
            return Error{where + ".layer: unknown layer \"" + name->AsString() + "\" (not in \"layers\")"};
        // Searches the entries pushed by earlier turns of this loop, which keeps the table at one
        // separation per layer.
        if (table.SeparationOf(separation.layer))
            return Error{where + ".layer: \"" + name->AsString() + "\" is separated twice"};
        const Json *cellSize = entry.Find("cellSize");
        if (!cellSize || !cellSize->IsNumber() || !(cellSize->AsDouble() > 0.0))
            return Error{where + ".cellSize: expected a number above 0 (world units)"};
        separation.cellSize = static_cast<float>(cellSize->AsDouble());
        if (const Json *strength = entry.Find("strength")) {
            if (!strength->IsNumber() || !(strength->AsDouble() > 0.0) || strength->AsDouble() > 1.0)
                return Error{where + ".strength: expected a number above 0 and at most 1"};
            separation.strength = static_cast<float>(strength->AsDouble());
        }
        table.separate.push_back(separation);
    }
    return Success();
}

} // namespace

Result<PhysicsLayers> ParsePhysicsLayers(std::string_view jsonText) {
    Result<Json> parsed = ParseJson("physics layers", jsonText);
    if (!parsed)
        return parsed.Fault();
    const Json &doc = *parsed;
    if (!doc.IsObject())
        return Error{"physics layers: expected an object with \"layers\" and \"ignore\""};

    PhysicsLayers table;
    // A new table already holds "Default"; both vectors are emptied so that the file's order alone
    // decides the layer numbers.
    table.names.clear();
    table.collidesWith.clear();
    const Json *layers = doc.Find("layers");
    if (!layers || !layers->IsArray())
        return Error{"physics layers: \"layers\" must be an array of names"};
    // Looks through the whole list before adding anything, so a listed "Default" keeps its place:
    // ["Player", "Default"] gives Player 0 and Default 1, while ["Player", "Enemy"] gives Default
    // 0, Player 1 and Enemy 2.
    bool hasDefault = false;
    for (const Json &name : *layers)
        hasDefault = hasDefault || (name.IsString() && name.AsString() == "Default");
    if (!hasDefault)
        table.Add("Default");
    for (std::size_t i = 0; i < layers->Size(); ++i) {
        const Json &name = (*layers)[i];
        if (!name.IsString() || name.AsString().empty())
            return Error{"physics layers: layers[" + std::to_string(i) + "] must be a non-empty name"};
        const std::string &text = name.AsString();
        // Tested ahead of Add, which returns false for a taken name and for a full table alike;
        // after this check a false can only mean full. An implied "Default" uses one of the 32
        // places.
        if (table.Find(text) >= 0)
            return Error{"physics layers: layer \"" + text + "\" is listed twice"};
        if (!table.Add(text))
            return Error{"physics layers: more than " + std::to_string(PhysicsLayers::kMaxLayers) + " layers"};
    }

    // Has to run before "ignore" is looked up, because a document without "ignore" returns early
    // just below.
    if (Result<void> separate = ParseSeparate(doc, table); !separate)
        return separate.Fault();
    const Json *ignore = doc.Find("ignore");
    if (!ignore)
        return table;
    if (!ignore->IsArray())
        return Error{"physics layers: \"ignore\" must be an array of [layer, layer] pairs"};
    for (std::size_t i = 0; i < ignore->Size(); ++i) {
        const Json &pair = (*ignore)[i];
        const std::string where = "physics layers: ignore[" + std::to_string(i) + "]";
        if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsString() || !pair[1].IsString())
            return Error{where + " must be a pair of layer names"};
        const int a = table.Find(pair[0].AsString());
        const int b = table.Find(pair[1].AsString());
        // Names the first of the two when it is unknown, otherwise the second.
        if (a < 0 || b < 0)
            return Error{where + ": unknown layer \"" + pair[a < 0 ? 0 : 1].AsString() + "\" (not in \"layers\")"};
        table.Ignore(a, b);
    }
    return table;
}

Result<PhysicsLayers> LoadPhysicsLayers(const ContentLibrary &content) {
    // Any failed read gives the default table, whereas a file that is read but does not parse is a
    // fault.
    Result<std::string> text = content.ReadFile("physics.json");
    if (!text)
        return PhysicsLayers{};
    Result<PhysicsLayers> layers = ParsePhysicsLayers(*text);
    if (!layers)
        return Error{"physics.json: " + layers.Fault().message};
    return layers;
}

} // namespace platform
