/*
 * Turns JSON values into typed field values, stopping the load with a DataError when a value has
 * the wrong shape or range. Plain values are checked and stored at once, and the vector, rectangle
 * and array-colour codecs share ReadFloats. References leave work in ctx.deferred, which must run
 * in the order queued once the file's objects exist. That work keeps the addresses of the field
 * and of ctx, so neither may move or die before it has run.
 */
#include "platform/data/FieldCodecs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"

namespace dw {

// Sums up containers and clips strings to keep messages short; numbers and booleans reach the
// default and print through dump().
std::string DescribeJson(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array of " + std::to_string(j.size());
    case Json::value_t::string: return "\"" + ClipForMessage(j.get_ref<const std::string&>(), 40) + "\"";
    default: return j.dump();
  }
}

size_t ReadArraySize(const Json& j, LoadContext& ctx, const std::string& p) {
  if (!j.is_array()) ctx.Fail(p, "expected an array, got " + DescribeJson(j));
  return j.size();
}

const Json& ArrayElement(const Json& j, size_t i) { return j[i]; }

void ForEachMember(const Json& j, LoadContext& ctx, const std::string& p,
                   const std::function<void(const std::string& key, const Json& value)>& each) {
  if (!j.is_object()) ctx.Fail(p, "expected an object, got " + DescribeJson(j));
  for (auto it = j.begin(); it != j.end(); ++it) each(it.key(), it.value());
}

// ---- codecs ----------------------------------------------------------------------------------

void FieldCodec<int>::Read(const Json& j, int& v, LoadContext& ctx, const std::string& p) {
  if (j.is_number_integer() || j.is_number_unsigned()) {
    auto x = j.get<int64_t>();
    // The range is checked in 64 bits before the cast: 2147483648 fits int64_t but not int, so it
    // stops here.
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
      ctx.Fail(p, "expected a 32-bit integer, got " + DescribeJson(j));
    v = static_cast<int>(x);
    return;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // A whole number written as a float passes: 4.0 reads as 4, while 4.5 falls through to Fail.
    // Infinity equals its own floor, so it is the magnitude test that turns it away.
    if (std::floor(d) == d && std::fabs(d) < 2147483647.0) {
      v = static_cast<int>(d);
      return;
    }
  }
  ctx.Fail(p, "expected an integer, got " + DescribeJson(j));
}

void FieldCodec<double>::Read(const Json& j, double& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_number()) ctx.Fail(p, "expected a number, got " + DescribeJson(j));
  // The parser turns 1e999 into infinity without a word.
  const double d = j.get<double>();
  if (!std::isfinite(d)) ctx.Fail(p, "expected a finite number, got " + DescribeJson(j));
  v = d;
}

void FieldCodec<float>::Read(const Json& j, float& v, LoadContext& ctx, const std::string& p) {
  double d = 0;
  // The double codec checks type and finiteness; what is left here is the narrower range, which
  // 1e39 fails although it fits a double.
  FieldCodec<double>::Read(j, d, ctx, p);
  // Past the float range a value would silently become infinity.
  if (std::fabs(d) > std::numeric_limits<float>::max())
    ctx.Fail(p, "expected a number within the float range (about 3.4e38), got " + DescribeJson(j));
  v = static_cast<float>(d);
}

void FieldCodec<bool>::Read(const Json& j, bool& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_boolean()) ctx.Fail(p, "expected true or false, got " + DescribeJson(j));
  v = j.get<bool>();
}

void FieldCodec<std::string>::Read(const Json& j, std::string& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_string()) ctx.Fail(p, "expected a string, got " + DescribeJson(j));
  v = j.get<std::string>();
}

namespace {
// The buffer behind out must hold maxN floats. Slots past the array's length keep what the caller
// put there, which is how Color gets its default alpha.
void ReadFloats(const Json& j, float* out, size_t minN, size_t maxN, LoadContext& ctx, const std::string& p,
                const char* what) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN) ctx.Fail(p, std::string("expected ") + what + ", got " + DescribeJson(j));
  for (size_t i = 0; i < j.size(); ++i) FieldCodec<float>::Read(j[i], out[i], ctx, p + "/" + std::to_string(i));
}
}  // namespace

void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, LoadContext& ctx, const std::string& p) {
  float f[2];
  ReadFloats(j, f, 2, 2, ctx, p, "[x, y]");
  v = {f[0], f[1]};
}

void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, LoadContext& ctx, const std::string& p) {
  float f[3];
  ReadFloats(j, f, 3, 3, ctx, p, "[x, y, z]");
  v = {f[0], f[1], f[2]};
}

void FieldCodec<Vec4>::Read(const Json& j, Vec4& v, LoadContext& ctx, const std::string& p) {
  float f[4];
  ReadFloats(j, f, 4, 4, ctx, p, "[x, y, z, w]");
  v = {f[0], f[1], f[2], f[3]};
}

void FieldCodec<Quat>::Read(const Json& j, Quat& v, LoadContext& ctx, const std::string& p) {
  float f[3];
  ReadFloats(j, f, 3, 3, ctx, p, "Euler angles [x, y, z] in degrees");
  v = Quat::Euler(f[0], f[1], f[2]);
}

void FieldCodec<Color>::Read(const Json& j, Color& v, LoadContext& ctx, const std::string& p) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // The length test comes first, so s[0] exists, and checking the digits here keeps stoi below
    // from throwing its own exception. isxdigit is undefined for negative char values, hence the
    // cast.
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!ok) ctx.Fail(p, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + DescribeJson(j));
    // i is the position of a pair's first digit: "#ff8000" gives 255/255 = 1, then 128/255, about
    // 0.5, then 0.
    auto byte = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
    v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return;
  }
  // Alpha stays 1 for [r, g, b], since ReadFloats then writes three slots.
  float f[4] = {1, 1, 1, 1};
  ReadFloats(j, f, 3, 4, ctx, p, "a colour [r, g, b] or [r, g, b, a]");
  v = {f[0], f[1], f[2], f[3]};
}

void FieldCodec<Rect>::Read(const Json& j, Rect& v, LoadContext& ctx, const std::string& p) {
  float f[4];
  ReadFloats(j, f, 4, 4, ctx, p, "a rectangle [x, y, width, height]");
  v = {f[0], f[1], f[2], f[3]};
}

void FieldCodec<LangText>::Read(const Json& j, LangText& v, LoadContext& ctx, const std::string& p) {
  if (j.is_string()) {
    // A single entry serves every language, because LangText::Get falls back to values[0] for an
    // index it doesn't have.
    v.values = {j.get<std::string>()};
    return;
  }
  // An object with any member besides "text" falls through to the last Fail. contains must come
  // before j["text"], as a const lookup needs the key to exist.
  if (j.is_object() && j.size() == 1 && j.contains("text") && j["text"].is_string()) {
    std::string key = j["text"].get<std::string>();
    const auto* t = ctx.world.service<DataFiles>().Text(key);
    if (!t) ctx.Fail(p + "/text", "no text \"" + ClipForMessage(key) + "\" in data/texts");
    v.values = *t;
    return;
  }
  if (j.is_array() && !j.empty()) {
    v.values.clear();
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_string()) ctx.Fail(p + "/" + std::to_string(i), "expected a string, got " + DescribeJson(j[i]));
      v.values.push_back(j[i].get<std::string>());
    }
    return;
  }
  ctx.Fail(p, "expected {\"text\": key}, an array of strings or a string, got " + DescribeJson(j));
}

void FieldCodec<TemplateRef>::Read(const Json& j, TemplateRef& v, LoadContext& ctx, const std::string& p) {
  if (j.is_null()) {
    v.name.clear();
    return;
  }
  if (!j.is_string()) ctx.Fail(p, "expected a template name, got " + DescribeJson(j));
  v.name = j.get<std::string>();
  if (!v.name.empty() && !ctx.world.service<DataFiles>().TemplateExists(v.name))
    ctx.Fail(p, "no template \"" + ClipForMessage(v.name) + "\" in data/templates");
}

// Checks the reference's form now and queues the lookup, since the object may come later in the
// file. Whatever bind captures must still be alive when the queue runs.
void ReadObjectRef(const Json& j, LoadContext& ctx, const std::string& p, std::function<void(GameObject&)> bind) {
  // Nothing is queued for an empty reference, so bind never runs and the caller has to clear its
  // field beforehand.
  if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) return;
  if (!j.is_string()) ctx.Fail(p, "expected a reference (\"#id\" or a path), got " + DescribeJson(j));
  std::string ref = j.get<std::string>();
  // Copied now, since ctx.owner may name another object by the time the queued work runs.
  GameObject* self = ctx.owner;
  ctx.deferred.push_back([bind = std::move(bind), ref, self, &ctx, p] {
    GameObject* go = ctx.Resolve(ref, self);
    if (!go) ctx.Fail(p, "no object \"" + ClipForMessage(ref) + "\" in this file");
    bind(*go);
  });
}

void FieldCodec<Ref<GameObject>>::Read(const Json& j, Ref<GameObject>& v, LoadContext& ctx, const std::string& p) {
  // The queued lambda writes through v's address, so v must not move meanwhile; the vector codec
  // meets this by resizing before it reads the elements.
  v = nullptr;
  ReadObjectRef(j, ctx, p, [&v](GameObject& g) { v = &g; });
}

void FieldCodec<Ref<Transform>>::Read(const Json& j, Ref<Transform>& v, LoadContext& ctx, const std::string& p) {
  v = nullptr;
  ReadObjectRef(j, ctx, p, [&v](GameObject& g) { v = &g.transform(); });
}

void FieldCodec<OperationBinding>::Read(const Json& j, OperationBinding& v, LoadContext& ctx, const std::string& p) {
  if (!j.is_object()) ctx.Fail(p, "expected {\"object\", \"component\", \"operation\", \"argument\"}, got " + DescribeJson(j));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "object" && it.key() != "component" && it.key() != "operation" && it.key() != "argument")
      ctx.Fail(p + "/" + it.key(), "unknown field of a press handler");
  if (!j.contains("component") || !j["component"].is_string()) ctx.Fail(p + "/component", "expected a component type name");
  if (!j.contains("operation") || !j["operation"].is_string()) ctx.Fail(p + "/operation", "expected an operation name");
  v.component = j["component"].get<std::string>();
  v.operation = j["operation"].get<std::string>();
  // Points into the registry's map, whose entries keep their address as more types are added, so
  // the lambda below can hold on to it.
  const ComponentType* type = TypeRegistry::Get().Find(v.component);
  if (!type) ctx.Fail(p + "/component", "unknown component type \"" + v.component + "\"");
  const OpInfo* op = type->FindOp(v.operation);
  if (!op) ctx.Fail(p + "/operation", v.component + " has no operation \"" + v.operation + "\"");
  v.argument.reset();
  if (j.contains("argument")) {
    if (!op->takesInt) ctx.Fail(p + "/argument", v.operation + " takes no argument");
    int a = 0;
    FieldCodec<int>::Read(j["argument"], a, ctx, p + "/argument");
    v.argument = a;
  } else if (op->takesInt) {
    ctx.Fail(p, v.operation + " needs an integer \"argument\"");
  }
  // A missing "object" becomes null, which binds nothing and is caught by the check queued below.
  // This call must come before that push, so that the target is bound when the check runs.
  FieldCodec<Ref<GameObject>>::Read(j.value("object", Json()), v.target, ctx, p + "/object");
  std::string comp = v.component;
  Ref<GameObject>* target = &v.target;
  ctx.deferred.push_back([target, comp, type, &ctx, p] {
    GameObject* go = target->get();
    if (!go) ctx.Fail(p + "/object", "a press handler needs an object");
    // One matching component is enough; isInstance is a dynamic_cast, so a derived type matches
    // too.
    for (auto& c : go->components())
      if (type->isInstance(*c)) return;
    ctx.Fail(p + "/component", "object \"" + go->name + "\" has no " + comp);
  });
}

}  // namespace dw
