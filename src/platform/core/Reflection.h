#pragma once
// Each class declares once, next to itself, its level-data fields, its public operations and its routines by name.
// The loader, the copier used by spawning and the UI bindings all read this one declaration.
//
//   GAME_CLASS(PlayerMovement, Behaviour)          inside the class body
//   GAME_REGISTER(PlayerMovement) {                in the .cpp
//       c.Field("moveSpeed", &PlayerMovement::moveSpeed);
//       c.Operation("PointerDown", &JoystickMovement::PointerDown);
//   }

#include "platform/core/Handle.h"
#include "platform/core/Result.h"
#include "platform/core/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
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

struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Float;
    bool isArray = false;
    // For component references: the class the referenced component must be (or derive from).
    const ClassInfo *referencedClass = nullptr;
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

    // Makes an instance in memory from the class's pool. Run-time state is that of a new instance.
    Component *Create() const;
    void Release(Component *component) const;

    // This class and every class derived from it, filled once all classes are registered.
    const std::vector<const ClassInfo *> &Family() const { return _family; }
    int Id() const { return _id; }

    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<RoutineInfo> routines;
    std::vector<ContentCheck> checks;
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

    template <typename M> ClassBuilder &Field(const char *name, M T::*member) {
        FieldInfo field;
        field.name = name;
        using E = typename IsVector<M>::Element;
        static_assert(FieldTraits<E>::supported, "this field type cannot be level data");
        field.type = FieldTraits<E>::type;
        field.isArray = IsVector<M>::value;
        if constexpr (FieldTraits<E>::type == FieldType::Component)
            field.referencedClass = &ClassOf<typename FieldTraits<E>::Referenced>();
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
