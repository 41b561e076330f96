#pragma once
// Binds component fields and operations to the names scene data uses.
//
// A component lists what data may set, and what buttons may call, in a static Reflect:
//
//   class CarControl : public Behaviour {
//    public:
//     int botsCount = 4;
//     Ref<Transform> target;
//     void StartButtonClick(int mode);
//     static void Reflect(auto& t) {
//       t.field("botsCount", &CarControl::botsCount)
//        .field("target", &CarControl::target)
//        .op("StartButtonClick", &CarControl::StartButtonClick);
//     }
//   };
//   DW_COMPONENT(CarControl)                      // in the .cpp
//   DW_COMPONENT_NAMED(LoadingEffect, "Loading Effect")
//
// A component starts from its C++ defaults and data overrides what it names. A derived
// component reuses its base's list by calling Base::Reflect(t) first. Plain structs with a
// static Reflect (friction curves, say) can be fields too. How a field type is read from JSON
// is a FieldCodec<T>; other engine modules add codecs for their asset types.
//
// This header names the JSON document type but does not define it: a component's header and
// its registering .cpp never parse JSON, and the full JSON header costs as much to compile as
// the rest of a small file. Code that reads documents (loaders, the bodies of codecs) includes
// platform/data/FieldCodecs.h instead.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace dw {

using Json = nlohmann::json;
class World;

// A load that stops: what() is one line, "file: /json/pointer: what was expected".
class DataError : public std::runtime_error {
 public:
  // The pointer and the message are cut to a line's length: a key or value of 100 KB in a data
  // file must not make a 100 KB message.
  DataError(const std::string& file, const std::string& pointer, const std::string& msg)
      : std::runtime_error(file + ": " + (pointer.empty() ? std::string("/") : ClipForMessage(pointer, 200)) + ": " +
                           ClipForMessage(msg, 400)) {}
  explicit DataError(const std::string& line) : std::runtime_error(line) {}
};

// What a loader carries while it builds one file's objects.
struct LoadContext {
  World& world;
  std::string file;  // as shown in errors, e.g. "data/scenes/garage.json"
  std::unordered_map<std::string, GameObject*> ids;
  std::vector<GameObject*> roots;
  GameObject* owner = nullptr;  // the object whose component is being read ("./" references)
  // Run after every object of the file exists: reference resolution and checks that need it.
  std::vector<std::function<void()>> deferred;

  [[noreturn]] void Fail(const std::string& pointer, const std::string& msg) const { throw DataError(file, pointer, msg); }
  // Resolves "#id", "/root/child/..." or "root/child" (from the file's roots), "./child/..."
  // (from `self`). Null when not found.
  GameObject* Resolve(std::string_view ref, GameObject* self) const;
};

std::string DescribeJson(const Json& j);  // `"four"`, `12`, `an object` for messages

// What the codec templates below need of a document without its full definition.
// The number of elements of an array; anything else stops the load.
size_t ReadArraySize(const Json& j, LoadContext& ctx, const std::string& p);
const Json& ArrayElement(const Json& j, size_t i);
// Calls `each` for every member of an object in document order; anything else stops the load.
void ForEachMember(const Json& j, LoadContext& ctx, const std::string& p,
                   const std::function<void(const std::string& key, const Json& value)>& each);

void SetTypeName(Behaviour& b, const std::string& name);

template <class T, class Enable = void>
struct FieldCodec;  // static void Read(const Json&, T&, LoadContext&, const std::string& ptr)

// ---- the builder a Reflect fills --------------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::function<void(void* obj, const Json& value, LoadContext& ctx, const std::string& ptr)> read;
};

struct OpInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(void* obj, int arg)> call;
};

template <class T>
class TypeBuilder {
 public:
  template <class C, class F>
    requires std::is_base_of_v<C, T>
  TypeBuilder& field(const char* name, F C::*member) {
    fields.push_back({name, [member](void* o, const Json& j, LoadContext& ctx, const std::string& ptr) {
                        FieldCodec<F>::Read(j, static_cast<T*>(o)->*member, ctx, ptr);
                      }});
    return *this;
  }
  // A number field that data may set only within [lo, hi]: for sizes and counts whose every
  // value costs memory or time.
  template <class C, class F>
    requires(std::is_base_of_v<C, T> && std::is_arithmetic_v<F>)
  TypeBuilder& field(const char* name, F C::*member, F lo, F hi) {
    fields.push_back({name, [member, lo, hi](void* o, const Json& j, LoadContext& ctx, const std::string& ptr) {
                        F v{};
                        FieldCodec<F>::Read(j, v, ctx, ptr);
                        if (v < lo || v > hi)
                          ctx.Fail(ptr, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                            ", got " + std::to_string(v));
                        static_cast<T*>(o)->*member = v;
                      }});
    return *this;
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)()) {
    ops.push_back({name, false, [fn](void* o, int) { (static_cast<T*>(o)->*fn)(); }});
    return *this;
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)(int)) {
    ops.push_back({name, true, [fn](void* o, int a) { (static_cast<T*>(o)->*fn)(a); }});
    return *this;
  }

  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
};

template <class T>
concept HasReflect = requires(TypeBuilder<T>& b) { T::Reflect(b); };

// ---- the registry of component types ----------------------------------------------------------

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> make;
  std::function<bool(const Behaviour&)> isInstance;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  const FieldInfo* FindField(std::string_view n) const;
  const OpInfo* FindOp(std::string_view n) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  void Add(ComponentType type);
  const ComponentType* Find(std::string_view name) const;
  // The registered type of a live component (its most derived registered name).
  const ComponentType* TypeOf(const Behaviour& b) const;
  // Makes a component by its data name with its defaults; null for unknown names.
  std::unique_ptr<Behaviour> Make(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::unordered_map<std::string, ComponentType> types_;
};

template <class T>
bool RegisterComponent(const char* name) {
  ComponentType t;
  t.name = name;
  std::string n = name;
  t.make = [n]() -> std::unique_ptr<Behaviour> {
    auto c = std::make_unique<T>();
    c->template RunOnlyHooksOf<T>();
    SetTypeName(*c, n);
    return c;
  };
  t.isInstance = [](const Behaviour& b) { return dynamic_cast<const T*>(&b) != nullptr; };
  if constexpr (HasReflect<T>) {
    TypeBuilder<T> b;
    T::Reflect(b);
    t.fields = std::move(b.fields);
    t.ops = std::move(b.ops);
  }
  TypeRegistry::Get().Add(std::move(t));
  return true;
}

// Reads component fields from a JSON object onto a component: every key must be a field of
// the type ("type" and "enabled" aside).
void ReadComponentFields(const ComponentType& type, Behaviour& c, const Json& obj, LoadContext& ctx,
                         const std::string& ptr);

// A button's press handler as data gives it: an object, a component type on it, an operation
// of that type and the integer it passes.
struct OperationBinding {
  Ref<GameObject> target;
  std::string component;
  std::string operation;
  std::optional<int> argument;
  // Calls the operation; false when the target or its component is gone.
  bool Invoke() const;
};

// Calls a bound operation on a live component by name; false when the type has no such op.
bool InvokeOperation(Behaviour& c, std::string_view op, std::optional<int> arg);

// ---- per-language texts and template names ----------------------------------------------------

// A caption in every language the game ships, indexed by the language index.
struct LangText {
  std::vector<std::string> values;
  // The text for a language; the first language where the index has no entry.
  const std::string& Get(int language) const;
};

// The name of an object template in data/templates, checked to exist when loaded.
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
};

// ---- codecs for the built-in field types ------------------------------------------------------

template <>
struct FieldCodec<int> {
  static void Read(const Json& j, int& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<float> {
  static void Read(const Json& j, float& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<double> {
  static void Read(const Json& j, double& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<bool> {
  static void Read(const Json& j, bool& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<std::string> {
  static void Read(const Json& j, std::string& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<Vec2> {
  static void Read(const Json& j, Vec2& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<Vec3> {
  static void Read(const Json& j, Vec3& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<Vec4> {
  static void Read(const Json& j, Vec4& v, LoadContext& ctx, const std::string& p);
};
// Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> {
  static void Read(const Json& j, Quat& v, LoadContext& ctx, const std::string& p);
};
// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  static void Read(const Json& j, Color& v, LoadContext& ctx, const std::string& p);
};
// [x, y, width, height].
template <>
struct FieldCodec<Rect> {
  static void Read(const Json& j, Rect& v, LoadContext& ctx, const std::string& p);
};
// A text key into data/texts, an array of strings in language order, or one string for all.
template <>
struct FieldCodec<LangText> {
  static void Read(const Json& j, LangText& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<TemplateRef> {
  static void Read(const Json& j, TemplateRef& v, LoadContext& ctx, const std::string& p);
};
// { "object": REF, "component": "Type", "operation": "Name", "argument": 2 }
template <>
struct FieldCodec<OperationBinding> {
  static void Read(const Json& j, OperationBinding& v, LoadContext& ctx, const std::string& p);
};

// Object references resolve after the whole file is built; see LoadContext::Resolve. null or
// "" leaves the reference empty.

template <>
struct FieldCodec<Ref<GameObject>> {
  static void Read(const Json& j, Ref<GameObject>& v, LoadContext& ctx, const std::string& p);
};
template <>
struct FieldCodec<Ref<Transform>> {
  static void Read(const Json& j, Ref<Transform>& v, LoadContext& ctx, const std::string& p);
};

// Reads a reference to an object of the file: `bind` gets the object once the whole file is
// built; a name that resolves to nothing stops the load. null or "" binds nothing.
void ReadObjectRef(const Json& j, LoadContext& ctx, const std::string& p, std::function<void(GameObject&)> bind);

// A reference to a component: the first component of that type on the referenced object.
template <class T>
  requires std::is_base_of_v<Behaviour, T>
struct FieldCodec<Ref<T>> {
  static void Read(const Json& j, Ref<T>& v, LoadContext& ctx, const std::string& p) {
    v = nullptr;
    ReadObjectRef(j, ctx, p, [&v, &ctx, p](GameObject& go) {
      T* c = go.GetComponent<T>();
      if (!c) ctx.Fail(p, "object \"" + go.name + "\" has no component of the expected type");
      v = c;
    });
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& v, LoadContext& ctx, const std::string& p) {
    const size_t n = ReadArraySize(j, ctx, p);
    v.clear();
    v.resize(n);
    for (size_t i = 0; i < n; ++i) FieldCodec<T>::Read(ArrayElement(j, i), v[i], ctx, p + "/" + std::to_string(i));
  }
};

// Enumerations are written as their whole-number value.
template <class T>
  requires std::is_enum_v<T>
struct FieldCodec<T> {
  static void Read(const Json& j, T& v, LoadContext& ctx, const std::string& p) {
    int i = 0;
    FieldCodec<int>::Read(j, i, ctx, p);
    v = static_cast<T>(i);
  }
};

// The field list of a plain struct with a static Reflect, built once.
template <class T>
  requires(HasReflect<T> && !std::is_base_of_v<Behaviour, T>)
const FieldInfo* FindReflectedField(std::string_view name) {
  static const TypeBuilder<T> table = [] {
    TypeBuilder<T> b;
    T::Reflect(b);
    return b;
  }();
  for (auto& f : table.fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Plain structs with a static Reflect read as JSON objects of their fields.
template <class T>
  requires(HasReflect<T> && !std::is_base_of_v<Behaviour, T>)
struct FieldCodec<T> {
  static void Read(const Json& j, T& v, LoadContext& ctx, const std::string& p) {
    ForEachMember(j, ctx, p, [&](const std::string& key, const Json& value) {
      const FieldInfo* f = FindReflectedField<T>(key);
      if (!f) ctx.Fail(p + "/" + key, "unknown field");
      f->read(&v, value, ctx, p + "/" + key);
    });
  }
};

}  // namespace dw

// Registers a component type under its C++ name, or under a scene-data name that is not a
// C++ identifier. Place in the component's .cpp, at namespace scope.
#define DW_COMPONENT_NAMED(Type, Name) \
  [[maybe_unused]] static const bool dw_registered_##Type = ::dw::RegisterComponent<Type>(Name);
#define DW_COMPONENT(Type) DW_COMPONENT_NAMED(Type, #Type)
