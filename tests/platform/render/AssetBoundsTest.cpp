// Sizes that data may ask for are bounded where the data is read: each row is accepted at its
// limit and refused just past it, with the file and the field named.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "TestWorld.h"
#include "platform/data/FieldCodecs.h"
#include "platform/render/Assets.h"
#include "platform/render/Primitives.h"
#include "platform/render/Texture.h"

namespace dw {
namespace {

// One row pairs JSON text with the outcome expected of it; all three tables share this shape so
// that one checker can serve every loader.
struct BoundCase {
  const char* what;
  const char* json;
  // Matched as a substring of the exception text, so a row can give the full message or just the
  // allowed range.
  const char* refusal;  // empty when the value is accepted
};

TEST(AssetBounds, SizesAreRefusedJustPastTheirLimits) {
  test::TestWorld t;
  Assets& assets = t.world.service<Assets>();
  const BoundCase meshes[] = {
      {"segments at the limit", R"({"primitive": "cube", "segments": 256})", ""},
      {"segments past it", R"({"primitive": "sphere", "segments": 257})",
       "x.json: /mesh/segments: expected a whole number from 0 to 256, got 257"},
      {"segments that exhaust memory", R"({"primitive": "cube", "segments": 20000})", "from 0 to 256"},
      {"negative segments", R"({"primitive": "plane", "segments": -1})", "from 0 to 256"},
  };
  // 4294967297 is 2^32 + 1, which would wrap to an acceptable 1 if narrowed to 32 bits before the
  // range check.
  const BoundCase textures[] = {
      {"render texture at the limit", R"({"width": 4096, "height": 16})", ""},
      {"render texture past it", R"({"width": 4097, "height": 16})",
       "x.json: /target/width: expected a whole number from 1 to 4096, got 4097"},
      {"render texture of 2 GB", R"({"width": 16384, "height": 16384})", "from 1 to 4096"},
      {"render texture past int", R"({"width": 4294967297})", "from 1 to 4096"},
  };
  // The colour rows keep size at a valid 4 so that only the colour can be refused. 1e39 fits a
  // double but exceeds the largest float, about 3.4e38.
  const BoundCase cubes[] = {
      {"cube at the limit", R"({"size": 2048})", ""},
      {"cube past it", R"({"size": 2049})", "x.json: /target/size: expected a whole number from 0 to 2048, got 2049"},
      {"cube colour as strings", R"({"size": 4, "color": ["1", "0", "0"]})", "x.json: /target/color: expected"},
      {"cube colour past the float range", R"({"size": 4, "color": [1e39, 0, 0]})", "x.json: /target/color: expected"},
  };
  auto check = [](const BoundCase& c, const std::function<void(const Json&)>& load) {
    SCOPED_TRACE(c.what);
    try {
      load(Json::parse(c.json));
      // Reached only when the load did not throw, so a row that expects a refusal fails here.
      EXPECT_STREQ(c.refusal, "") << "accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      // Searching for an empty string succeeds at position 0, so the check above cannot catch a
      // row that should have been accepted; this one does.
      EXPECT_STRNE(c.refusal, "") << e.what();
    }
  };
  // The file name and path passed here reappear in the expected messages, so change them together
  // with the tables.
  for (const auto& c : meshes) check(c, [&](const Json& j) { assets.GenerateMesh(j, "x.json", "/mesh"); });
  for (const auto& c : textures) check(c, [](const Json& j) { Assets::RenderTextureFromJson(j, "x.json", "/target"); });
  for (const auto& c : cubes) check(c, [](const Json& j) { Assets::CubemapFromJson(j, "x.json", "/target"); });
}

}  // namespace
}  // namespace dw
