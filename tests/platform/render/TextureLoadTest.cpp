#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/GraphicsDevice.h"
#include "platform/render/Texture.h"

namespace dw {
namespace {

std::filesystem::path TempPng(const std::string& name, int w, int h, const std::vector<unsigned char>& rgba) {
  auto p = std::filesystem::temp_directory_path() / ("dw_texture_" + std::to_string(::getpid()) + "_" + name);
  stbi_write_png(p.string().c_str(), w, h, 4, rgba.data(), w * 4);
  return p;
}

// Headless a loaded image keeps its size and reads its pixels only when asked; what it reads
// is the image, bottom row first, as a drawn one would upload it. An image that cannot be read
// is refused at load with the reason, and one whose body is broken behind a good header shows
// white.
TEST(Texture2D, HeadlessImagesKnowTheirSizeAndReadTheirPixelsWhenAsked) {
  ASSERT_FALSE(GraphicsDevice::available());
  // 3 x 2, top row red, green, blue; bottom row white, black, grey.
  const std::vector<unsigned char> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                         255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255};
  const auto file = TempPng("good.png", 3, 2, px);
  std::string why;
  auto t = Texture2D::Load(file, &why);
  ASSERT_NE(t, nullptr) << why;
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  EXPECT_EQ(t->GetPixel(1, 0), Color(0, 0, 0, 1)) << "row 0 is the image's bottom row";
  EXPECT_EQ(t->GetPixel(0, 1), Color(1, 0, 0, 1));
  EXPECT_EQ(t->GetPixel(2, 1), Color(0, 0, 1, 1));
  EXPECT_EQ(t->pixels().size(), 3u * 2 * 4);

  EXPECT_EQ(Texture2D::Load(file.parent_path() / "dw_texture_none.png", &why), nullptr);
  EXPECT_FALSE(why.empty());

  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto cut = file.parent_path() / (file.filename().string() + ".cut.png");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 40);
  auto broken = Texture2D::Load(cut, &why);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->width(), 3);
  EXPECT_EQ(broken->GetPixel(0, 0), Color(1, 1, 1, 1));
  std::filesystem::remove(file);
  std::filesystem::remove(cut);
}

}  // namespace
}  // namespace dw
