/*
 * Turns a parsed scene document into game objects by mutual recursion. BuildFile walks one
 * document's root list, BuildObject makes one object with its components and children, and an
 * object that names a template calls BuildFile again for the template's document. Each document
 * gets its own LoadContext with its ids, roots and deferred checks, while a single Nesting travels
 * through the whole recursion. Deferred checks run once all roots of their document stand, so a
 * template is resolved before the object naming it applies its own fields. An exception during the
 * build destroys the roots made so far and goes on to the caller.
 */
#include "platform/data/SceneLoader.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"

namespace dw {

namespace {

// How deep objects may nest, counting the objects of templates inside templates: eight times
// the deepest the game ships. Deeper data is an error, not a stack overflow.
constexpr size_t kMaxObjectDepth = 32;

// The templates being built around the current object, outermost first, and the object depth.
struct Nesting {
  std::vector<std::string> templates;
  size_t depth = 0;
};

GameObject& BuildObject(LoadContext& ctx, const Json& j, const std::string& ptr, Transform* parent,
                        std::vector<GameObject*>* createdRoots, Nesting& nesting);

std::vector<GameObject*> BuildFile(World& world, const Json& doc, const std::string& file, Transform* parent,
                                   Nesting& nesting) {
  LoadContext ctx{world, file, {}, {}, nullptr, {}};
  if (!doc.is_object()) ctx.Fail("", "expected an object with \"objects\", got " + DescribeJson(doc));
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "objects") ctx.Fail("/" + it.key(), "unknown field of a scene file (only \"objects\")");
  if (!doc.contains("objects") || !doc["objects"].is_array()) ctx.Fail("/objects", "expected an array of objects");
  const Json& objs = doc["objects"];
  // BuildObject adds a root here as soon as it exists, so the list includes the one whose fields
  // were being read when an error struck. ctx.roots receives a root after it is complete, so
  // cleanup has to go by this list.
  std::vector<GameObject*> created;
  try {
    for (size_t i = 0; i < objs.size(); ++i) {
      GameObject& g = BuildObject(ctx, objs[i], "/objects/" + std::to_string(i), parent, &created, nesting);
      ctx.roots.push_back(&g);
    }
    // By index: a resolution may queue further checks.
    for (size_t i = 0; i < ctx.deferred.size(); ++i) ctx.deferred[i]();
  } catch (...) {
    for (GameObject* g : created) world.DestroyImmediate(*g);
    throw;
  }
  return ctx.roots;
}

// Takes a layer by name or by number. LayerIndex answers an unknown name with a negative index; a
// number must lie in 0 to 31, so 31 passes and 32 fails.
void ReadLayer(LoadContext& ctx, const Json& v, GameObject& g, const std::string& p) {
  if (v.is_string()) {
    int l = ctx.world.service<DataFiles>().LayerIndex(v.get<std::string>());
    if (l < 0) ctx.Fail(p, "unknown layer " + DescribeJson(v) + " (data/layers.json)");
    g.SetLayer(l);
    return;
  }
  int l = 0;
  FieldCodec<int>::Read(v, l, ctx, p);
  if (l < 0 || l > 31) ctx.Fail(p, "expected a layer from 0 to 31, got " + DescribeJson(v));
  g.SetLayer(l);
}

GameObject& BuildObject(LoadContext& ctx, const Json& j, const std::string& ptr, Transform* parent,
                        std::vector<GameObject*>* createdRoots, Nesting& nesting) {
  if (!j.is_object()) ctx.Fail(ptr, "expected an object, got " + DescribeJson(j));
  // The test comes before this object is counted: with 32 objects already open around it, the next
  // one fails. A template use takes two levels, one for the object naming it and one for the root
  // in its file.
  if (nesting.depth >= kMaxObjectDepth)
    ctx.Fail(ptr, "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels (templates included)");
  // Counts the object for the length of this call. The destructor takes it back on return and on
  // throw alike, so siblings start from the same depth.
  struct Deeper {
    size_t& depth;
    explicit Deeper(size_t& d) : depth(d) { ++depth; }
    ~Deeper() { --depth; }
  } deeper(nesting.depth);
  GameObject* g = nullptr;
  // Settled before the field loop because the other keys act on g. A name or position given here
  // overwrites the template's, whereas components and children are added to those it brought.
  if (j.contains("template")) {
    const Json& t = j["template"];
    if (!t.is_string()) ctx.Fail(ptr + "/template", "expected a template name, got " + DescribeJson(t));
    auto& files = ctx.world.service<DataFiles>();
    std::string name = t.get<std::string>();
    if (!files.TemplateExists(name))
      ctx.Fail(ptr + "/template", "no template \"" + ClipForMessage(name) + "\" in data/templates");
    // A template that holds itself, directly or through others, would be built forever.
    if (std::find(nesting.templates.begin(), nesting.templates.end(), name) != nesting.templates.end()) {
      std::string chain;
      for (const std::string& n : nesting.templates) chain += n + " -> ";
      ctx.Fail(ptr + "/template", "templates hold each other in a loop: " + chain + name);
    }
    // Not restored when the build throws: a failed build is over, and its Nesting with it.
    nesting.templates.push_back(name);
    auto roots =
        BuildFile(ctx.world, files.TemplateJson(name), files.TemplateFile(name), parent, nesting);
    // Popping leaves just the templates still open around the current object, so two siblings may
    // use the same template without looking like a loop.
    nesting.templates.pop_back();
    if (roots.size() != 1) {
      // BuildFile has returned, so its own cleanup no longer covers these roots, and they are not
      // in createdRoots yet.
      for (GameObject* r : roots) ctx.world.DestroyImmediate(*r);
      ctx.Fail(ptr + "/template", "template \"" + name + "\" must hold exactly one root object");
    }
    g = roots[0];
  } else {
    g = &ctx.world.CreateObject("GameObject", parent, true);
  }
  // Recorded before any field is read, so that a failure below still finds the object. Children
  // pass a null list: they are parented under an object that is already covered.
  if (createdRoots) createdRoots->push_back(g);

  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    const std::string p = ptr + "/" + key;
    if (key == "template") continue;
    if (key == "name") {
      FieldCodec<std::string>::Read(v, g->name, ctx, p);
    } else if (key == "id") {
      std::string id;
      FieldCodec<std::string>::Read(v, id, ctx, p);
      // emplace keeps the first holder and reports false for a repeat. The ids belong to one
      // BuildFile call, so using a template twice does not clash.
      if (!ctx.ids.emplace(id, g).second) ctx.Fail(p, "id \"" + id + "\" used twice in this file");
    } else if (key == "tag") {
      FieldCodec<std::string>::Read(v, g->tag, ctx, p);
    } else if (key == "layer") {
      ReadLayer(ctx, v, *g, p);
    } else if (key == "active") {
      bool a = true;
      FieldCodec<bool>::Read(v, a, ctx, p);
      g->SetActive(a);
    } else if (key == "position") {
      Vec3 pos;
      FieldCodec<Vec3>::Read(v, pos, ctx, p);
      g->transform().SetLocalPosition(pos);
    } else if (key == "rotation") {
      Quat q;
      FieldCodec<Quat>::Read(v, q, ctx, p);
      g->transform().SetLocalRotation(q);
    } else if (key == "scale") {
      Vec3 s;
      FieldCodec<Vec3>::Read(v, s, ctx, p);
      g->transform().SetLocalScale(s);
    } else if (key == "components") {
      if (!v.is_array()) ctx.Fail(p, "expected an array of components, got " + DescribeJson(v));
      for (size_t i = 0; i < v.size(); ++i) {
        const Json& c = v[i];
        const std::string cp = p + "/" + std::to_string(i);
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          ctx.Fail(cp, "expected a component with a \"type\", got " + DescribeJson(c));
        std::string type = c["type"].get<std::string>();
        const ComponentType* ct = TypeRegistry::Get().Find(type);
        if (!ct) ctx.Fail(cp + "/type", "unknown component type \"" + ClipForMessage(type) + "\"");
        Behaviour& b = g->AddComponent(ct->make());
        // Set anew for each component, since building a child in between moves the owner on to
        // that child; the field readers get the owner through ctx.
        ctx.owner = g;
        ReadComponentFields(*ct, b, c, ctx, cp);
      }
    } else if (key == "children") {
      if (!v.is_array()) ctx.Fail(p, "expected an array of objects, got " + DescribeJson(v));
      for (size_t i = 0; i < v.size(); ++i)
        BuildObject(ctx, v[i], p + "/" + std::to_string(i), &g->transform(), nullptr, nesting);
    } else {
      ctx.Fail(p, "unknown field of an object");
    }
  }
  return *g;
}

}  // namespace

std::vector<GameObject*> SceneLoader::Build(World& world, const Json& doc, const std::string& file, Transform* parent) {
  Nesting nesting;
  return BuildFile(world, doc, file, parent, nesting);
}

}  // namespace dw
