/*
 * Turns names and JSON values into the textures, materials, render targets, cube textures, shaders
 * and meshes a scene uses. The field codecs at the end receive the scene's value: empty clears the
 * field, a string is looked up by name or path, and an object, where the field allows one, is
 * built in place. Except for textures, the Load methods look in a map held by this object first,
 * then read the file and build from its JSON. Failures travel as DataError, and nothing is stored
 * until its build has succeeded.
 */
#include "platform/render/Assets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/gui/TextureAsset.h"
#include "platform/render/CarBodyGenerator.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderCodecs.h"

namespace dw {

// Shader::Find takes a bare name, so the data folder has to be set before a material or shader
// field of this world is read.
Assets::Assets(World& world) : world_(world) {
  Shader::SetSearchRoot(world.service<DataFiles>().root().string());
}

std::string Assets::Full(const std::string& path) const { return (world_.service<DataFiles>().root() / path).string(); }

namespace {
std::string Shown(const std::string& path) { return "data/" + path; }

Json ReadFile(const std::string& full, const std::string& shown) {
  std::ifstream in(full);
  if (!in) throw DataError(shown + ": no such file");
  std::stringstream ss;
  ss << in.rdbuf();
  return DataFiles::ParseJson(ss.str(), shown);
}

// A dummy context: the codecs of plain values only need somewhere to report errors.
template <class T>
void ReadValue(World& w, const Json& j, T& out, const std::string& file, const std::string& ptr) {
  LoadContext ctx{w, file, {}, {}, nullptr, {}};
  FieldCodec<T>::Read(j, out, ctx, ptr);
}
}  // namespace

std::shared_ptr<Texture2D> Assets::LoadTexture(const std::string& path) {
  // One cache for every texture path of the world, shared with the GUI's texture fields.
  std::string err;
  auto t = world_.service<TextureCache>().Load(path, &err);
  if (!t) throw DataError(Shown(path) + ": " + err);
  return t;
}

// A material loaded by path is shared, so changing it changes it for the others that named the
// path. It is stored after the build returns; a file that fails leaves no entry and is read again
// next time.
std::shared_ptr<Material> Assets::LoadMaterial(const std::string& path) {
  if (auto it = materials_.find(path); it != materials_.end()) return it->second;
  auto m = MaterialFromJson(ReadFile(Full(path), Shown(path)), Shown(path), "");
  m->name = path;
  return materials_[path] = m;
}

std::shared_ptr<RenderTexture> Assets::LoadRenderTexture(const std::string& path) {
  if (auto it = renderTextures_.find(path); it != renderTextures_.end()) return it->second;
  // The right side of an assignment is evaluated before the left, so a throw here leaves no map
  // entry. A null entry would be found by the next call and returned as if it had loaded.
  return renderTextures_[path] = RenderTextureFromJson(ReadFile(Full(path), Shown(path)), Shown(path), "");
}

std::shared_ptr<Cubemap> Assets::LoadCubemap(const std::string& path) {
  if (auto it = cubemaps_.find(path); it != cubemaps_.end()) return it->second;
  return cubemaps_[path] = CubemapFromJson(ReadFile(Full(path), Shown(path)), Shown(path), "");
}

// A name is tried as a cached mesh, then as a primitive, then as a file, so a primitive's name
// wins over a file called the same.
std::shared_ptr<Mesh> Assets::LoadMesh(const std::string& name) {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  if (auto prim = Primitives::Create(name)) return meshes_[name] = prim;
  const std::string shown = Shown(name);
  Json j = ReadFile(Full(name), shown);
  auto m = std::make_shared<Mesh>();
  m->name = name;
  // Returns a reference into j, which lives until the method ends. The first call also refuses a
  // file whose root is not an object, so the optional streams below can look up keys directly.
  auto need = [&](const char* k) -> const Json& {
    if (!j.is_object() || !j.contains(k)) throw DataError(shown, std::string("/") + k, "missing");
    return j[k];
  };
  std::vector<Vec3> v;
  ReadValue(world_, need("vertices"), v, shown, "/vertices");
  // The indices are read as signed numbers so that a negative one can be refused before the cast
  // makes it a huge unsigned value. With 4 vertices, 0 to 3 pass and both -1 and 4 throw.
  std::vector<int> tris;
  ReadValue(world_, need("triangles"), tris, shown, "/triangles");
  if (tris.size() % 3) throw DataError(shown, "/triangles", "expected a multiple of 3 indices, got " + std::to_string(tris.size()));
  std::vector<uint32_t> idx;
  for (size_t i = 0; i < tris.size(); ++i) {
    if (tris[i] < 0 || static_cast<size_t>(tris[i]) >= v.size())
      throw DataError(shown, "/triangles/" + std::to_string(i), "index out of range (" + std::to_string(v.size()) + " vertices)");
    idx.push_back(static_cast<uint32_t>(tris[i]));
  }
  // Taken before the move below empties v.
  const size_t count = v.size();
  m->SetVertices(std::move(v));
  m->SetTriangles(std::move(idx));
  // Reads one optional per-vertex array and hands it to set. False means the key is absent; a
  // present array of the wrong length throws, so 4 vertices with 3 normals are an error and do not
  // fall back to computed ones.
  auto stream = [&](const char* k, auto& out, auto set) {
    if (!j.contains(k)) return false;
    ReadValue(world_, j[k], out, shown, std::string("/") + k);
    if (out.size() != count)
      throw DataError(shown, std::string("/") + k, "expected " + std::to_string(count) + " entries, one per vertex");
    set(std::move(out));
    return true;
  };
  std::vector<Vec3> n;
  std::vector<Vec2> uv;
  std::vector<Color> c;
  // Computing normals needs the vertices and triangles, which is why those are set first.
  if (!stream("normals", n, [&](auto x) { m->SetNormals(std::move(x)); })) m->RecalculateNormals();
  stream("uv", uv, [&](auto x) { m->SetUV(std::move(x)); });
  stream("colors", c, [&](auto x) { m->SetColors(std::move(x)); });
  m->RecalculateBounds();
  return meshes_[name] = m;
}

std::shared_ptr<Mesh> Assets::GenerateMesh(const Json& settings, const std::string& file, const std::string& ptr) {
  // Equal settings text gives the same mesh. A value written out counts as different from one left
  // out: a cube with segments 0 and one without the key are built and kept separately.
  const std::string key = settings.dump();
  if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
  if (!settings.is_object()) throw DataError(file, ptr, "expected a mesh generator object, got " + DescribeJson(settings));
  std::shared_ptr<Mesh> m;
  // With this key present the object is read as a primitive, and keys other than segments, even
  // generator, are refused.
  if (settings.contains("primitive")) {
    std::string name;
    int segments = 0;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
      if (it.key() == "primitive")
        ReadValue(world_, it.value(), name, file, ptr + "/primitive");
      else if (it.key() == "segments")
        ReadValue(world_, it.value(), segments, file, ptr + "/segments");
      else
        throw DataError(file, ptr + "/" + it.key(), "unknown field of a primitive (primitive, segments)");
    }
    if (segments < 0 || segments > Primitives::kMaxSegments)
      throw DataError(file, ptr + "/segments", "expected a whole number from 0 to " +
                                                   std::to_string(Primitives::kMaxSegments) + ", got " +
                                                   std::to_string(segments));
    m = Primitives::Create(name, segments);
    if (!m) throw DataError(file, ptr + "/primitive", "expected cube, plane, quad, sphere, cylinder or ramp, got \"" + name + "\"");
  } else if (settings.value("generator", "") == "carBody") {
    // The keys that pick the generator and the part are taken out of a copy, leaving the sizes for
    // the CarBodySpec codec. The cache key was made from the untouched settings, so the body,
    // cabin and wheel of one size keep separate entries.
    Json fields = settings;
    fields.erase("generator");
    std::string part = fields.value("part", "body");
    fields.erase("part");
    CarBodySpec s;
    ReadValue(world_, fields, s, file, ptr);
    if (part == "body")
      m = CarBodyGenerator::Body(s);
    else if (part == "cabin")
      m = CarBodyGenerator::Cabin(s);
    else if (part == "wheel")
      m = CarBodyGenerator::Wheel(s);
    else
      throw DataError(file, ptr + "/part", "expected body, cabin or wheel, got \"" + part + "\"");
  } else {
    throw DataError(file, ptr, "expected \"primitive\" or \"generator\": \"carBody\"");
  }
  return meshes_[key] = m;
}

std::shared_ptr<Material> Assets::MaterialFromJson(const Json& j, const std::string& file, const std::string& ptr) {
  if (!j.is_object()) throw DataError(file, ptr, "expected a material object, got " + DescribeJson(j));
  std::string shaderName = "standard";
  if (j.contains("shader")) ReadValue(world_, j["shader"], shaderName, file, ptr + "/shader");
  // The shader is settled before the loop because its properties decide which keys are allowed and
  // how each value is read, wherever the shader key stands in the object.
  auto shader = Shader::Find(shaderName);
  if (!shader) throw DataError(file, ptr + "/shader", "no shader data/shaders/" + shaderName + ".glsl (or it does not compile)");
  auto m = std::make_shared<Material>(shader);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    const std::string p = ptr + "/" + k;
    if (k == "shader") continue;
    // This is a field of the material and not a shader property, so it is handled before the
    // property lookup, which could refuse it.
    if (k == "renderQueue") {
      ReadValue(world_, v, m->renderQueue, file, p);
      continue;
    }
    const ShaderProperty* sp = shader->FindProperty(k);
    if (!sp) throw DataError(file, p, "shader \"" + shaderName + "\" has no property of this name");
    switch (sp->kind) {
      case ShaderProperty::Kind::Float: {
        float f = 0;
        ReadValue(world_, v, f, file, p);
        m->SetFloat(k, f);
        break;
      }
      case ShaderProperty::Kind::Color: {
        Color c;
        ReadValue(world_, v, c, file, p);
        m->SetColor(k, c);
        break;
      }
      case ShaderProperty::Kind::Texture:
        // Checked by hand because get on another type throws the JSON library's own exception,
        // which Guard does not catch.
        if (!v.is_string()) throw DataError(file, p, "expected a texture path, got " + DescribeJson(v));
        m->SetTexture(k, LoadTexture(v.get<std::string>()));
        break;
      case ShaderProperty::Kind::Cube:
        m->SetTexture(k, v.is_string() ? LoadCubemap(v.get<std::string>()) : CubemapFromJson(v, file, p));
        break;
    }
  }
  return m;
}

// Each call makes a new target; two users share one only by naming a path through
// LoadRenderTexture. Keys left out keep 256 by 256, depth 24 and ARGB32.
std::shared_ptr<RenderTexture> Assets::RenderTextureFromJson(const Json& j, const std::string& file, const std::string& ptr) {
  if (!j.is_object()) throw DataError(file, ptr, "expected a render texture object, got " + DescribeJson(j));
  int w = 256, h = 256, depth = 24;
  std::string format = "ARGB32";
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    // The bounds are tested on 64 bits before narrowing: 4294967552 would become 256 as an int,
    // and is refused here.
    auto num = [&](int& out, int lo, int hi) {
      if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
        throw DataError(file, ptr + "/" + k, "expected a whole number from " + std::to_string(lo) + " to " +
                                                 std::to_string(hi) + ", got " + DescribeJson(v));
      out = static_cast<int>(v.get<int64_t>());
    };
    if (k == "width") num(w, 1, kMaxTextureSide);
    else if (k == "height") num(h, 1, kMaxTextureSide);
    else if (k == "depth") num(depth, 0, 24);
    else if (k == "format" && v.is_string() && (v == "ARGB32" || v == "ARGBHalf")) format = v.get<std::string>();
    else if (k == "format") throw DataError(file, ptr + "/format", "expected \"ARGB32\" or \"ARGBHalf\", got " + DescribeJson(v));
    else throw DataError(file, ptr + "/" + k, "unknown field of a render texture (width, height, depth, format)");
  }
  // The range check lets through whole numbers from 0 to 24, so 8 gets this far and is refused
  // here.
  if (depth != 0 && depth != 16 && depth != 24) throw DataError(file, ptr + "/depth", "expected 0, 16 or 24");
  return std::make_shared<RenderTexture>(w, h, depth, format == "ARGBHalf" ? RenderTextureFormat::ARGBHalf : RenderTextureFormat::ARGB32);
}

std::shared_ptr<Cubemap> Assets::CubemapFromJson(const Json& j, const std::string& file, const std::string& ptr) {
  if (!j.is_object()) throw DataError(file, ptr, "expected a cube texture object, got " + DescribeJson(j));
  int size = 128, depth = 24;
  Color fill = Color::Black();
  bool filled = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    // Six faces: a cube side of kMaxTextureSide / 2 costs what one flat texture of the limit does.
    const int64_t hi = k == "size" ? kMaxTextureSide / 2 : 24;
    // Converting a double beyond the float range to float has no defined result, so 1e39 fails
    // this test. An empty array passes it, which is why the length is checked as well.
    const bool allNumbers = v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) {
      return e.is_number() && std::fabs(e.get<double>()) <= std::numeric_limits<float>::max();
    });
    if ((k == "size" || k == "depth") && v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= hi) {
      (k == "size" ? size : depth) = static_cast<int>(v.get<int64_t>());
    } else if (k == "size" || k == "depth") {
      throw DataError(file, ptr + "/" + k, "expected a whole number from 0 to " + std::to_string(hi) + ", got " +
                                               DescribeJson(v));
    } else if (k == "color" && allNumbers && (v.size() == 3 || v.size() == 4)) {
      fill = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f);
      filled = true;
    } else {
      throw DataError(file, ptr + "/" + k, "expected size, depth (whole numbers) or color ([r, g, b]), got " + DescribeJson(v));
    }
  }
  // Size 0 is accepted above and becomes a side of 1 here.
  auto c = std::make_shared<Cubemap>(std::max(1, size), depth);
  if (filled) c->Fill(fill);
  return c;
}

// ---- scene field codecs ---------------------------------------------------------------------

namespace {
// Runs f and returns its value, adding the scene's place to a DataError that lacks it. For a scene
// s.json, an error starting "s.json: " passes unchanged, while one starting "data/paint.json: " is
// reported again at p.
template <class F>
auto Guard(LoadContext& ctx, const std::string& p, F f) {
  try {
    return f();
  } catch (const DataError& e) {
    // An asset file's own error already names that file; add where the scene asked for it.
    // An asset written inline in the scene already names the scene and the place.
    if (std::string_view(e.what()).starts_with(ctx.file + ": ")) throw;
    // This path has no value to return, so it relies on Fail throwing.
    ctx.Fail(p, e.what());
  }
}
// The type test has to come first because get_ref throws on a value that is not a string.
bool Empty(const Json& j) { return j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty()); }
}  // namespace

// An object counts as a cube when it has size, a key render textures do not take. An inline cube
// must therefore give its size here: one with only a color goes to the render texture builder,
// which refuses that key.
void FieldCodec<std::shared_ptr<Texture>>::Read(const Json& j, std::shared_ptr<Texture>& v, LoadContext& ctx, const std::string& p) {
  if (Empty(j)) return void(v = nullptr);
  if (j.is_object() && j.contains("size")) {
    v = Guard(ctx, p, [&] { return std::static_pointer_cast<Texture>(Assets::CubemapFromJson(j, ctx.file, p)); });
  } else if (j.is_object()) {
    v = Guard(ctx, p, [&] { return std::static_pointer_cast<Texture>(Assets::RenderTextureFromJson(j, ctx.file, p)); });
  } else {
    std::shared_ptr<Texture2D> t;
    FieldCodec<std::shared_ptr<Texture2D>>::Read(j, t, ctx, p);
    v = t;
  }
}

void FieldCodec<std::shared_ptr<RenderTexture>>::Read(const Json& j, std::shared_ptr<RenderTexture>& v, LoadContext& ctx, const std::string& p) {
  if (Empty(j)) return void(v = nullptr);
  // Anything but a string goes to the builder, whose object check turns a number or an array into
  // an error at p.
  if (j.is_string())
    v = Guard(ctx, p, [&] { return ctx.world.service<Assets>().LoadRenderTexture(j.get<std::string>()); });
  else
    v = Guard(ctx, p, [&] { return Assets::RenderTextureFromJson(j, ctx.file, p); });
}

void FieldCodec<std::shared_ptr<Cubemap>>::Read(const Json& j, std::shared_ptr<Cubemap>& v, LoadContext& ctx, const std::string& p) {
  if (Empty(j)) return void(v = nullptr);
  if (j.is_string())
    v = Guard(ctx, p, [&] { return ctx.world.service<Assets>().LoadCubemap(j.get<std::string>()); });
  else
    v = Guard(ctx, p, [&] { return Assets::CubemapFromJson(j, ctx.file, p); });
}

void FieldCodec<std::shared_ptr<Material>>::Read(const Json& j, std::shared_ptr<Material>& v, LoadContext& ctx, const std::string& p) {
  if (Empty(j)) return void(v = nullptr);
  auto& a = ctx.world.service<Assets>();
  if (j.is_string())
    v = Guard(ctx, p, [&] { return a.LoadMaterial(j.get<std::string>()); });
  else if (j.is_object())
    v = Guard(ctx, p, [&] { return a.MaterialFromJson(j, ctx.file, p); });
  else
    ctx.Fail(p, "expected a material path or a material object, got " + DescribeJson(j));
}

// Inline generator objects are shared through the settings cache, unlike inline materials, which
// are made anew for each field. Changing such a mesh in place changes it for its other users too.
void FieldCodec<std::shared_ptr<Mesh>>::Read(const Json& j, std::shared_ptr<Mesh>& v, LoadContext& ctx, const std::string& p) {
  if (Empty(j)) return void(v = nullptr);
  auto& a = ctx.world.service<Assets>();
  if (j.is_string())
    v = Guard(ctx, p, [&] { return a.LoadMesh(j.get<std::string>()); });
  else if (j.is_object())
    v = Guard(ctx, p, [&] { return a.GenerateMesh(j, ctx.file, p); });
  else
    ctx.Fail(p, "expected a primitive name, a mesh path or a generator object, got " + DescribeJson(j));
}

void FieldCodec<std::shared_ptr<Shader>>::Read(const Json& j, std::shared_ptr<Shader>& v, LoadContext& ctx, const std::string& p) {
  if (Empty(j)) return void(v = nullptr);
  if (!j.is_string()) ctx.Fail(p, "expected a shader name, got " + DescribeJson(j));
  ctx.world.service<Assets>();  // points shader lookups at this world's data folder
  v = Shader::Find(j.get<std::string>());
  if (!v) ctx.Fail(p, "no shader data/shaders/" + j.get<std::string>() + ".glsl (or it does not compile)");
}

}  // namespace dw
