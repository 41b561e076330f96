#pragma once
// Scenes by name: the build list (data/build.json), loading now or at the end of the frame,
// loading asynchronously with progress, the active scene, and templates made into objects.
// A scene that fails to load leaves the current one running and logs one line saying why.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/core/WorldSystem.h"
#include "platform/data/Reflection.h"

namespace dw {

class DataFiles;

// A scene load under way. progress runs from 0 to 1; isDone is set once the new scene is
// running (or the load failed, with error set).
struct AsyncOperation {
  std::atomic<float> progress{0.0f};
  bool isDone = false;
  bool allowSceneActivation = true;
  std::string error;
};

class SceneManager : public WorldSystem {
 public:
  explicit SceneManager(World& world);
  ~SceneManager() override;
  int order() const override { return 1000; }

  const std::vector<std::string>& buildList();
  int BuildIndexOf(const std::string& name);

  // At the end of this frame (after the deferred destroys).
  void LoadScene(const std::string& name);
  void LoadScene(int buildIndex);
  // Reads and parses off the main thread; the objects are made on the main thread.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  // Blocks until the reading thread of a pending asynchronous load is done, so the load ends at
  // the next frame boundary that may take it whatever the machine's load (tests, scripted runs).
  void WaitForBackgroundRead();
  // At once; throws DataError. For the host's first scene and for tests.
  void LoadSceneNow(const std::string& name);
  // A scene given as JSON text (tests); throws DataError.
  void LoadSceneFromString(const std::string& json, const std::string& sceneName = "test");

  const std::string& activeSceneName() const { return activeName_; }
  int activeSceneIndex() const { return activeIndex_; }
  // Scene loads completed so far (the host's first scene counts).
  int loadCount() const { return loadCount_; }
  // A scene change has been asked for and has not happened yet: objects made now would go
  // with the scene being left.
  bool loadPending() const { return !pending_.empty() || async_.has_value(); }

  // Called on a template's object once it is built and placed, before any of its components
  // wake: whatever they must know in Awake (a networked view's id and owner) is set here.
  using BeforeAwake = std::function<void(GameObject&)>;

  // A template's object at a pose (world space), under parent if given; null with one error
  // line when the template is missing or bad.
  GameObject* Instantiate(const std::string& templateName, Vec3 position, Quat rotation, Transform* parent = nullptr,
                          const BeforeAwake& beforeAwake = {});
  GameObject* Instantiate(const std::string& templateName) { return Instantiate(templateName, {}, Quat::Identity()); }
  // Same, throwing the DataError instead.
  GameObject& InstantiateOrThrow(const std::string& templateName, Vec3 position, Quat rotation, Transform* parent = nullptr,
                                 const BeforeAwake& beforeAwake = {});

  void EndFrame() override;

 private:
  void SwitchTo(const std::string& name, const Json& doc, const std::string& file);
  std::string Check(const std::string& name);

  World& world_;
  DataFiles& files_;
  std::optional<std::vector<std::string>> build_;
  std::string activeName_;
  int activeIndex_ = -1;
  int loadCount_ = 0;
  std::string pending_;
  struct Async {
    std::string name;
    std::string file;
    std::shared_ptr<AsyncOperation> op;
    std::future<std::shared_ptr<const Json>> parsed;  // shared: the document type is incomplete here
    long askedInFrame = 0;
  };
  std::optional<Async> async_;
};

}  // namespace dw
