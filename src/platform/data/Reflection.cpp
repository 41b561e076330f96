/*
 * Finds things by name: objects by reference string, component types in one shared registry,
 * fields and operations in a type's lists. ReadComponentFields hands JSON values to the readers a
 * type registered, and OperationBinding::Invoke goes through TypeOf to the stored call. Types must
 * be registered before they are looked up.
 */
#include "platform/data/FieldCodecs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"

namespace dw {

GameObject* LoadContext::Resolve(std::string_view ref, GameObject* self) const {
  if (ref.empty()) return nullptr;
  if (ref[0] == '#') {
    auto it = ids.find(std::string(ref.substr(1)));
    return it == ids.end() ? nullptr : it->second;
  }
  // "./" alone is self, while "./door/lock" looks for "door/lock" below it; without a self both
  // give null.
  if (ref.starts_with("./")) return self ? (ref.size() == 2 ? self : [&]() -> GameObject* {
    Transform* t = self->transform().Find(ref.substr(2));
    return t ? &t->gameObject() : nullptr;
  }()) : nullptr;
  if (ref == ".") return self;
  if (ref[0] == '/') ref.remove_prefix(1);
  size_t slash = ref.find('/');
  // For "/car/body/door" this is "car", and "body/door" goes to Find; with no slash, npos makes it
  // the whole name.
  std::string_view first = ref.substr(0, slash);
  for (GameObject* r : roots) {
    if (r->name != first) continue;
    if (slash == std::string_view::npos) return r;
    // A miss doesn't end the search, as another root of the same name may hold the path.
    if (Transform* t = r->transform().Find(ref.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

// ---- registry --------------------------------------------------------------------------------

const FieldInfo* ComponentType::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ComponentType::FindOp(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
  // Built on the first call, so static registrations in different .cpp files may run in any order.
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::Add(ComponentType type) {
  std::string n = type.name;
  // A name added twice keeps the later type.
  types_[n] = std::move(type);
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : &it->second;
}

const ComponentType* TypeRegistry::TypeOf(const Behaviour& b) const {
  if (!b.typeName().empty())
    if (auto* t = Find(b.typeName())) return t;
  for (auto& [n, t] : types_)
    if (t.isInstance(b)) return &t;
  return nullptr;
}

std::unique_ptr<Behaviour> TypeRegistry::Make(std::string_view name) const {
  const ComponentType* t = Find(name);
  return t ? t->make() : nullptr;
}

std::vector<std::string> TypeRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [n, t] : types_) out.push_back(n);
  std::sort(out.begin(), out.end());
  return out;
}

void SetTypeName(Behaviour& b, const std::string& name) { b.typeName_ = name; }

void ReadComponentFields(const ComponentType& type, Behaviour& c, const Json& obj, LoadContext& ctx,
                         const std::string& ptr) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& key = it.key();
    const std::string fp = ptr + "/" + key;
    // "type" and "enabled" are dealt with before the field list, so a reflected field of either
    // name would never be read.
    if (key == "type") continue;
    if (key == "enabled") {
      bool e = true;
      FieldCodec<bool>::Read(it.value(), e, ctx, fp);
      c.SetEnabled(e);
      continue;
    }
    const FieldInfo* f = type.FindField(key);
    if (!f) ctx.Fail(fp, "unknown field of " + type.name);
    // read casts this pointer from void* straight to the concrete type, so the Behaviour base must
    // sit at the component's start address.
    f->read(&c, it.value(), ctx, fp);
  }
}

bool InvokeOperation(Behaviour& c, std::string_view op, std::optional<int> arg) {
  const ComponentType* t = TypeRegistry::Get().TypeOf(c);
  const OpInfo* o = t ? t->FindOp(op) : nullptr;
  if (!o) return false;
  // An operation without a parameter ignores the integer; one that takes it gets 0 when arg is
  // empty.
  o->call(&c, arg.value_or(0));
  return true;
}

bool OperationBinding::Invoke() const {
  GameObject* go = target.get();
  if (!go) return false;
  for (auto& c : go->components()) {
    const ComponentType* t = TypeRegistry::Get().TypeOf(*c);
    if (t && t->name == component) return InvokeOperation(*c, operation, argument);
  }
  return false;
}

const std::string& LangText::Get(int language) const {
  // Static, so the returned reference outlives the call.
  static const std::string empty;
  if (values.empty()) return empty;
  // With two texts, index 2 or -1 gives values[0].
  if (language < 0 || language >= static_cast<int>(values.size())) return values[0];
  return values[static_cast<size_t>(language)];
}

}  // namespace dw
