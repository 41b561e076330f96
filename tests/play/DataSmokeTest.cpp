// Every scene of the build list and every object template in data/ loads: a field renamed in
// code, a reference that points nowhere or a texture path that moved stops the load with a
// DataError, and this is where it shows up before a player meets it.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestWorld.h"
#include "platform/data/DataFiles.h"

namespace dw {
namespace {

TEST(GameData, EveryBuildListSceneLoadsAndStarts) {
  std::vector<std::string> names;
  {
    test::TestWorld t;
    names = t.scenes.buildList();
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    test::TestWorld t;
    t.world.random().Seed(1);
    try {
      t.scenes.LoadSceneNow(name);
      t.Frame();  // Start runs: the play scenes spawn their cars from templates here
    } catch (const DataError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(GameData, EveryTemplateInstantiates) {
  test::TestWorld probe;
  const auto dir = probe.world.service<DataFiles>().root() / "templates";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    test::TestWorld t;
    try {
      t.scenes.InstantiateOrThrow(name, {}, Quat::Identity());
      t.Frame();
    } catch (const DataError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace dw
