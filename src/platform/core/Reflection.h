#pragma once
// Each class declares once, next to itself, its level-data fields, its public operations and its routines by name.
// The loader, the copier used by spawning and the UI bindings all read this one declaration.
//
//   GAME_CLASS(PlayerMovement, Behaviour)          inside the class body
//   GAME_REGISTER(PlayerMovement) {                in the .cpp
//       c.Field("moveSpeed", &PlayerMovement::moveSpeed, platform::kSpeedRange);
//       c.Operation("PointerDown", &JoystickMovement::PointerDown);
//   }

#include "platform/core/Handle.h"
#include "platform/core/Result.h"
#include "platform/core/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class Component;
class Behaviour;
class Collider;
class Routine;
class ClassInfo;

enum class FieldType { Float, Int, Bool, String, Vec2, Vec3, Color, Object, Component, Template, Material };

const char *FieldTypeName(FieldType type);

// The values a number field accepts, both ends included; for vectors, each coordinate; for arrays, each element.
// A value that fits a float can still break the game (a scale of 1e38 overflows every position it touches), so
// speeds, sizes, counts and times declare what makes sense.
struct FieldRange {
    double min;
    double max;
};

// The ranges most fields share, far outside what any level uses and far inside what breaks the arithmetic.
inline constexpr FieldRange kSpeedRange{0.0, 1000.0};        // world units a second
inline constexpr FieldRange kTurnRange{0.0, 100000.0};       // degrees a second, or a turning factor
inline constexpr FieldRange kSecondsRange{0.0, 3600.0};      // waits, cooldowns, lifetimes
inline constexpr FieldRange kDistanceRange{0.0, 10000.0};    // sizes, radii, reaches
inline constexpr FieldRange kOffsetRange{-10000.0, 10000.0}; // positions and offsets relative to an object
inline constexpr FieldRange kAmountRange{0.0, 1000000.0};    // health, damage, experience, money, prices
inline constexpr FieldRange kUnitRange{0.0, 1.0};            // fractions

struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Float;
    bool isArray = false;
    // For component references: the class the referenced component must be (or derive from).
    const ClassInfo *referencedClass = nullptr;
    // Number fields (integers, floats and their vectors) only; none: any value that fits the type.
    std::optional<FieldRange> range;
    std::function<void *(Component &)> address;
    // Copies the field's value (the whole array for arrays) from one instance to another.
    std::function<void(Component &to, const Component &from)> copy;
};

enum class OperationShape { NoArguments, PointerEvent };

struct OperationInfo {
    std::string name;
    OperationShape shape = OperationShape::NoArguments;
    std::function<void(Component &, const PointerEvent *)> invoke;
};

struct RoutineInfo {
    std::string name;
    std::function<Routine(Component &)> start;
};

class ClassInfo {
public:
    using ContentCheck = std::function<Result<void>(const Component &)>;

    ClassInfo(std::string name, const ClassInfo *base, std::size_t size, std::size_t align,
              std::function<Component *(void *)> construct);
    ~ClassInfo();
    ClassInfo(const ClassInfo &) = delete;
    ClassInfo &operator=(const ClassInfo &) = delete;

    const std::string &Name() const { return _name; }
    const ClassInfo *Base() const { return _base; }
    bool IsA(const ClassInfo &other) const;
    bool IsBehaviour() const;

    // Fields, operations and routines including those inherited from base classes.
    const FieldInfo *FindField(std::string_view name) const;
    const OperationInfo *FindOperation(std::string_view name) const;
    const RoutineInfo *FindRoutine(std::string_view name) const;
    std::vector<const FieldInfo *> AllFields() const;
    std::vector<const ContentCheck *> AllChecks() const;
    // The class (this one or a base) that an object may carry at most one component of, or null.
    const ClassInfo *OnePerObjectClass() const;

    // Makes an instance in memory from the class's pool. Run-time state is that of a new instance.
    Component *Create() const;
    void Release(Component *component) const;
    // Blocks for `share` more instances than were out at once so far (Scene::ReserveAhead).
    void ReserveAhead(float share) const;

    // This class and every class derived from it, filled once all classes are registered.
    const std::vector<const ClassInfo *> &Family() const { return _family; }
    int Id() const { return _id; }

    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<RoutineInfo> routines;
    std::vector<ContentCheck> checks;
    // Set by OnePerObject(): two components of this class (or classes derived from it) on one object are refused.
    bool onePerObject = false;
    // Whether the class (itself or a base below Behaviour) overrides these callbacks: the physics world delivers
    // contacts, and the engine runs the steps of a frame, only for behaviours that listen.
    bool listensToCollisionStay = false;
    bool listensToTriggerContact = false;
    bool listensToPhysicsStep = false;
    bool listensToFrame = false;
    bool listensToLateFrame = false;

private:
    friend class ClassRegistry;
    std::string _name;
    const ClassInfo *_base;
    [[maybe_unused]] std::size_t _size;
    [[maybe_unused]] std::size_t _align;
    std::function<Component *(void *)> _construct;
    std::vector<const ClassInfo *> _family;
    int _id = -1;

    struct Pool;
    std::unique_ptr<Pool> _pool;
};

class ClassRegistry {
public:
    static ClassRegistry &Instance();
    ClassInfo &Add(std::unique_ptr<ClassInfo> info);
    const ClassInfo *Find(std::string_view name) const;
    const std::vector<std::unique_ptr<ClassInfo>> &All() const { return _classes; }
    // Links every class to its derived classes; called once before the first level loads.
    void Finish();

private:
    std::vector<std::unique_ptr<ClassInfo>> _classes;
    bool _finished = false;
};

template <typename T> struct FieldTraits { static constexpr bool supported = false; };
template <> struct FieldTraits<float> {
    static constexpr FieldType type = FieldType::Float;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<int> {
    static constexpr FieldType type = FieldType::Int;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<bool> {
    static constexpr FieldType type = FieldType::Bool;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<std::string> {
    static constexpr FieldType type = FieldType::String;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<Vec2> {
    static constexpr FieldType type = FieldType::Vec2;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<Vec3> {
    static constexpr FieldType type = FieldType::Vec3;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<Vec4> {
    static constexpr FieldType type = FieldType::Color;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<ObjectRef> {
    static constexpr FieldType type = FieldType::Object;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<TemplateRef> {
    static constexpr FieldType type = FieldType::Template;
    static constexpr bool supported = true;
};
template <> struct FieldTraits<MaterialRef> {
    static constexpr FieldType type = FieldType::Material;
    static constexpr bool supported = true;
};
template <typename C> struct FieldTraits<Ref<C>> {
    static constexpr FieldType type = FieldType::Component;
    static constexpr bool supported = true;
    using Referenced = C;
};

template <typename T> struct IsVector : std::false_type { using Element = T; };
template <typename E> struct IsVector<std::vector<E>> : std::true_type { using Element = E; };

template <typename T> const ClassInfo &ClassOf();

template <typename T> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo &info) : _info(info) {}

    template <typename M> ClassBuilder &Field(const char *name, M T::*member, std::optional<FieldRange> range = {}) {
        FieldInfo field;
        field.name = name;
        using E = typename IsVector<M>::Element;
        static_assert(FieldTraits<E>::supported, "this field type cannot be level data");
        field.type = FieldTraits<E>::type;
        field.isArray = IsVector<M>::value;
        if constexpr (FieldTraits<E>::type == FieldType::Component)
            field.referencedClass = &ClassOf<typename FieldTraits<E>::Referenced>();
        field.range = range;
        field.address = [member](Component &c) -> void * { return &(static_cast<T &>(c).*member); };
        field.copy = [member](Component &to, const Component &from) {
            static_cast<T &>(to).*member = static_cast<const T &>(from).*member;
        };
        _info.fields.push_back(std::move(field));
        return *this;
    }

    ClassBuilder &Operation(const char *name, void (T::*op)()) {
        _info.operations.push_back({name, OperationShape::NoArguments,
                                    [op](Component &c, const PointerEvent *) { (static_cast<T &>(c).*op)(); }});
        return *this;
    }

    ClassBuilder &Operation(const char *name, void (T::*op)(const PointerEvent &)) {
        _info.operations.push_back({name, OperationShape::PointerEvent, [op](Component &c, const PointerEvent *e) {
                                        (static_cast<T &>(c).*op)(e ? *e : PointerEvent{});
                                    }});
        return *this;
    }

    ClassBuilder &RoutineNamed(const char *name, Routine (T::*routine)()) {
        _info.routines.push_back({name, [routine](Component &c) { return (static_cast<T &>(c).*routine)(); }});
        return *this;
    }

    // Two of these on one object make no sense (two bodies for one object, two players in one): the loader refuses
    // a second component of this class or of any class derived from it.
    ClassBuilder &OnePerObject() {
        _info.onePerObject = true;
        return *this;
    }

    // A check of the level data, run once the level's references are resolved.
    ClassBuilder &Check(Result<void> (T::*check)() const) {
        _info.checks.push_back([check](const Component &c) { return (static_cast<const T &>(c).*check)(); });
        return *this;
    }

private:
    ClassInfo &_info;
};

template <typename T> struct ClassSlot { static inline ClassInfo *info = nullptr; };

template <typename T> const ClassInfo &ClassOf() {
    if (!ClassSlot<T>::info)
        T::RegisterClassInfo();
    return *ClassSlot<T>::info;
}

template <typename T, typename Base> ClassInfo &RegisterClass(const char *name, void (*declare)(ClassBuilder<T> &)) {
    if (ClassSlot<T>::info)
        return *ClassSlot<T>::info;
    const ClassInfo *base = nullptr;
    if constexpr (!std::is_same_v<Base, void>)
        base = &ClassOf<Base>();
    auto info = std::make_unique<ClassInfo>(name, base, sizeof(T), alignof(T),
                                            [](void *memory) -> Component * { return ::new (memory) T(); });
    ClassInfo &added = ClassRegistry::Instance().Add(std::move(info));
    ClassSlot<T>::info = &added;
    // A pointer to a member of an incomplete class is a complete type, so Behaviour need not be defined here.
    using ContactCallback = void (Behaviour::*)(Collider &);
    using StepCallback = void (Behaviour::*)();
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        static_assert(
            requires { &T::OnCollisionStay; } && requires { &T::OnTriggerContact; } &&
                requires { &T::OnPhysicsStep; } && requires { &T::OnFrame; } && requires { &T::OnLateFrame; },
            "override the callbacks of Behaviour as public members");
        added.listensToCollisionStay = !std::is_same_v<decltype(&T::OnCollisionStay), ContactCallback>;
        added.listensToTriggerContact = !std::is_same_v<decltype(&T::OnTriggerContact), ContactCallback>;
        added.listensToPhysicsStep = !std::is_same_v<decltype(&T::OnPhysicsStep), StepCallback>;
        added.listensToFrame = !std::is_same_v<decltype(&T::OnFrame), StepCallback>;
        added.listensToLateFrame = !std::is_same_v<decltype(&T::OnLateFrame), StepCallback>;
    }
    ClassBuilder<T> builder(added);
    if (declare)
        declare(builder);
    return added;
}

} // namespace platform

// Inside the class body: gives the class its name and base for reflection.
#define GAME_CLASS(Self, BaseClass)                                                                                    \
public:                                                                                                                \
    using ReflectedBase = BaseClass;                                                                                   \
    static void RegisterClassInfo();                                                                                   \
    const ::platform::ClassInfo &Reflected() const override {                                                          \
        return ::platform::ClassOf<Self>();                                                                            \
    }                                                                                                                  \
    static void DeclareClass(::platform::ClassBuilder<Self> &c);                                                       \
                                                                                                                       \
private:

// In the .cpp: registers the class at start-up and opens the body that declares its fields and operations.
#define GAME_REGISTER(Class)                                                                                           \
    void Class::RegisterClassInfo() {                                                                                  \
        ::platform::RegisterClass<Class, Class::ReflectedBase>(#Class, &Class::DeclareClass);                          \
    }                                                                                                                  \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool registered##Class = (::platform::ClassOf<Class>(), true);                              \
    }                                                                                                                  \
    void Class::DeclareClass([[maybe_unused]] ::platform::ClassBuilder<Class> &c)
