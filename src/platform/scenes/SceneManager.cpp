/*
 * Switches a world between scenes and creates objects from templates. LoadScene only notes a name,
 * which EndFrame loads later, while LoadSceneAsync reads and parses on another thread and leaves
 * building the objects to EndFrame. The scene loads all end in SwitchTo, which builds the new
 * objects before it destroys the old ones and spawns the new ones last. Bad data travels as
 * DataError, which EndFrame and Instantiate log instead of passing on.
 */
#include "platform/scenes/SceneManager.h"

#include <filesystem>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"
#include "platform/data/SceneLoader.h"

namespace dw {

SceneManager::SceneManager(World& world) : world_(world), files_(world.service<DataFiles>()) {}

SceneManager::~SceneManager() {
  // Waits so that no background read is still running when the manager goes away.
  if (async_ && async_->parsed.valid()) async_->parsed.wait();
}

const std::vector<std::string>& SceneManager::buildList() {
  if (!build_) {
    build_.emplace();
    auto path = files_.root() / "build.json";
    Json j = files_.ReadJson(path);
    std::string file = files_.DisplayName(path);
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
      throw DataError(file, "/scenes", "expected an array of scene names");
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
      const Json& s = j["scenes"][i];
      if (!s.is_string()) throw DataError(file, "/scenes/" + std::to_string(i), "expected a scene name, got " + DescribeJson(s));
      build_->push_back(s.get<std::string>());
    }
  }
  return *build_;
}

// The first match wins, so a name listed twice reports its lower index; -1 means it is not listed.
int SceneManager::BuildIndexOf(const std::string& name) {
  const auto& b = buildList();
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i] == name) return static_cast<int>(i);
  return -1;
}

// Empty when the name may be loaded, otherwise why not.
std::string SceneManager::Check(const std::string& name) {
  try {
    const std::string buildFile = files_.DisplayName(files_.root() / "build.json");
    const int index = BuildIndexOf(name);
    if (index < 0) return "scene \"" + ClipForMessage(name) + "\" is not in " + buildFile;
    // The build list names the scene, so the fault is in that entry, not in the scene.
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is reported as
    // having no file.
    if (const auto path = files_.ScenePath(name); !std::filesystem::is_regular_file(path, ec))
      return DataError(buildFile, "/scenes/" + std::to_string(index),
                       "scene \"" + ClipForMessage(name) + "\" has no file " + files_.DisplayName(path))
          .what();
  } catch (const DataError& e) {
    return e.what();
  }
  return {};
}

// Nothing is checked until EndFrame, and a later call in the same frame replaces the earlier name.
void SceneManager::LoadScene(const std::string& name) { pending_ = name; }

void SceneManager::LoadScene(int buildIndex) {
  const auto& b = buildList();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(b.size())) {
    Log::Error("no scene at build index " + std::to_string(buildIndex) + " in " +
               files_.DisplayName(files_.root() / "build.json"));
    return;
  }
  pending_ = b[static_cast<size_t>(buildIndex)];
}

// A name that fails Check returns an operation already done with its error set, so callers can
// poll it like any other.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  if (std::string why = Check(name); !why.empty()) {
    Log::Error(why);
    op->error = why;
    op->isDone = true;
    return op;
  }
  // An earlier read finishes before async_ is replaced, so two never run at once.
  WaitForBackgroundRead();
  auto path = files_.ScenePath(name);
  std::string file = files_.DisplayName(path);
  // The worker gets copies and a weak pointer, so it touches nothing of the manager and does not
  // keep an abandoned operation alive.
  std::weak_ptr<AsyncOperation> weak = op;
  // An exception thrown in here is held by the future and comes out of get() in EndFrame.
  auto parsed = std::async(std::launch::async, [path, file, weak]() -> std::shared_ptr<const Json> {
    std::string text = DataFiles::ReadText(path, file);
    if (auto o = weak.lock()) o->progress = 0.3f;
    auto j = std::make_shared<const Json>(DataFiles::ParseJson(text, file));
    if (auto o = weak.lock()) o->progress = 0.9f;
    return j;
  });
  // The frame number sets the earliest finish: a load asked for in frame 10 can end in frame 11 at
  // the soonest.
  async_ = Async{name, file, op, std::move(parsed), world_.time().frameCount};
  return op;
}

void SceneManager::WaitForBackgroundRead() {
  if (async_ && async_->parsed.valid()) async_->parsed.wait();
}

void SceneManager::LoadSceneNow(const std::string& name) {
  if (std::string why = Check(name); !why.empty()) throw DataError(why);
  auto path = files_.ScenePath(name);
  SwitchTo(name, files_.ReadJson(path), files_.DisplayName(path));
}

// The name need not be in the build list; if it is not, the active index becomes -1.
void SceneManager::LoadSceneFromString(const std::string& json, const std::string& sceneName) {
  std::string file = "scene \"" + sceneName + "\"";
  SwitchTo(sceneName, DataFiles::ParseJson(json, file), file);
}

void SceneManager::SwitchTo(const std::string& name, const Json& doc, const std::string& file) {
  // Build first, inert: if the new scene is bad the old one is untouched.
  std::vector<GameObject*> roots = SceneLoader::Build(world_, doc, file);
  // Marks the newly built roots so that the loop below does not destroy them along with the old
  // scene.
  const std::unordered_set<GameObject*> fresh(roots.begin(), roots.end());
  for (GameObject* r : world_.rootObjects())
    if (!world_.keptOnLoad(*r) && !fresh.count(r)) world_.DestroyImmediate(*r);
  activeName_ = name;
  int idx = -1;
  // The old scene is already gone here, so an unreadable build list must not stop the switch; the
  // index just stays -1.
  try {
    idx = BuildIndexOf(name);
  } catch (const DataError&) {
  }
  activeIndex_ = idx;
  ++loadCount_;
  // Spawning comes last so that whatever it runs already sees the new active name, index and load
  // count.
  for (GameObject* r : roots) world_.Spawn(*r);
}

void SceneManager::EndFrame() {
  if (!pending_.empty()) {
    std::string name = std::move(pending_);
    // Cleared before loading, so a LoadScene call made during the load survives to the next
    // EndFrame and a failed name is not retried.
    pending_.clear();
    try {
      LoadSceneNow(name);
    } catch (const DataError& e) {
      Log::Error(e.what());
    }
  }
  // Never in the frame that asked: whatever asked draws its loading state at least once, and
  // the frame a load ends on does not hang on how fast the reading thread happened to be.
  if (async_ && async_->op->allowSceneActivation && world_.time().frameCount > async_->askedInFrame &&
      async_->parsed.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    Async a = std::move(*async_);
    // Emptied before the switch, so code that runs while spawning can start another background
    // load without losing it here.
    async_.reset();
    try {
      std::shared_ptr<const Json> doc = a.parsed.get();
      SwitchTo(a.name, *doc, a.file);
      a.op->progress = 1.0f;
    } catch (const DataError& e) {
      Log::Error(e.what());
      a.op->error = e.what();
    }
    // Set after progress or error, on success and on bad data alike, so whoever waits for it finds
    // the outcome in place.
    a.op->isDone = true;
  }
}

GameObject& SceneManager::InstantiateOrThrow(const std::string& templateName, Vec3 position, Quat rotation,
                                             Transform* parent, const BeforeAwake& beforeAwake) {
  const Json& doc = files_.TemplateJson(templateName);
  auto roots = SceneLoader::Build(world_, doc, files_.TemplateFile(templateName), parent);
  // Both an empty template and one with several roots are refused, and the roots already built are
  // destroyed before throwing.
  if (roots.size() != 1) {
    for (GameObject* r : roots) world_.DestroyImmediate(*r);
    throw DataError(files_.TemplateFile(templateName), "/objects",
                    "a template holds exactly one root object");
  }
  GameObject& g = *roots[0];
  g.transform().SetPositionAndRotation(position, rotation);
  // The hook runs once the object is placed but before it is spawned, so it can set fields that
  // the object's start-up code will read.
  if (beforeAwake) beforeAwake(g);
  world_.Spawn(g);
  return g;
}

GameObject* SceneManager::Instantiate(const std::string& templateName, Vec3 position, Quat rotation, Transform* parent,
                                     const BeforeAwake& beforeAwake) {
  try {
    return &InstantiateOrThrow(templateName, position, rotation, parent, beforeAwake);
  } catch (const DataError& e) {
    // Only data errors become null; other exceptions, such as one from beforeAwake, pass through.
    Log::Error(e.what());
    return nullptr;
  }
}

}  // namespace dw
