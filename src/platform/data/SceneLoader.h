#pragma once
// Builds game objects from a scene or template file:
//
//   { "objects": [ { "name": "Camera", "id": "cam", "tag": "MainCamera", "layer": 0,
//                    "active": true, "position": [0, 2, -8], "rotation": [10, 0, 0],
//                    "scale": [1, 1, 1],
//                    "components": [ { "type": "Camera", "fieldOfView": 60 } ],
//                    "children": [ ... ] },
//                  { "template": "carJeep1Prefab", "name": "car", "position": [0, 0, 5] } ] }
//
// Every key must be known. References between objects of one file are "#id", a path from the
// file's roots ("root/child") or from the object itself ("./child"). A template file holds one
// root object. The whole file is built before any hook runs and nothing is left behind when
// it fails: the first problem throws a DataError naming file, JSON pointer and expectation.
#include <string>
#include <vector>

#include "platform/data/Reflection.h"

namespace dw {

class SceneLoader {
 public:
  // The roots, built but inert: call World::Spawn on each to bring them to life.
  static std::vector<GameObject*> Build(World& world, const Json& doc, const std::string& file,
                                        Transform* parent = nullptr);
};

}  // namespace dw
