#pragma once
// Where the game's data lives and the tables every loader shares: the per-language texts
// (data/texts/*.json, each key an array of strings in language order) and the layer names
// (data/layers.json).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/Reflection.h"

namespace dw {

class DataFiles {
 public:
  // DENTWORKS_DATA from the environment, else the data folder of the source tree.
  DataFiles();
  explicit DataFiles(std::filesystem::path root);
  ~DataFiles();  // out of line: the kept template documents are complete only in DataFiles.cpp

  const std::filesystem::path& root() const { return root_; }
  void SetRoot(std::filesystem::path root);
  // A folder laid over the data folder: its scenes and templates are found first (tests keep
  // their own fixtures there).
  void AddOverlay(std::filesystem::path dir) { overlays_.push_back(std::move(dir)); }
  std::filesystem::path ScenePath(const std::string& name) const { return Find("scenes", name + ".json"); }
  std::filesystem::path TemplatePath(const std::string& name) const { return Find("templates", name + ".json"); }
  bool TemplateExists(const std::string& name) const;
  // A file at the top of the data folder (settings.json, cars.json), overlays first.
  std::filesystem::path FilePath(const std::string& file) const { return Find("", file); }
  // "data/scenes/x.json" (or "<given folder>/scenes/x.json"): how a data file is named in messages.
  std::string DisplayName(const std::filesystem::path& p) const;

  // Reads and parses a JSON file; throws DataError naming the file and the parse position.
  Json ReadJson(const std::filesystem::path& p) const;
  // The bytes of a regular file of at most kMaxFileBytes; throws DataError naming it otherwise
  // (a device such as /dev/zero would be read until memory ran out).
  static std::string ReadText(const std::filesystem::path& p, const std::string& displayName);
  // Ten times the deepest file the game ships, and room for the deepest object nesting the
  // scene loader allows (two levels of JSON per object).
  static constexpr size_t kMaxJsonDepth = 128;
  // Some 400 times the largest scene the game ships.
  static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
  static Json ParseJson(const std::string& text, const std::string& displayName);

  // A template file's JSON, read once and kept.
  const Json& TemplateJson(const std::string& name);
  // How messages name that file, worked out once with it: instantiating is a per-frame thing
  // (skid marks, debris), and naming a path takes the file system several calls.
  const std::string& TemplateFile(const std::string& name);

  // Null when the key is unknown. Loads data/texts on first use.
  const std::vector<std::string>* Text(const std::string& key);
  // Layer index by name, -1 if unknown; names come from data/layers.json "layers".
  int LayerIndex(const std::string& name);
  const std::vector<std::string>& LayerNames();
  // Bit b of entry a: layers a and b meet, from data/layers.json "collisions" (a layer listed
  // there meets only the layers in its list; both sides must allow a pair).
  const std::array<uint32_t, 32>& LayerMeets();
  // Reads every file the whole game shares (the layers), so a fault in one is refused once at
  // start, with its line, rather than from inside whichever system first asks.
  void CheckShared();

 private:
  std::filesystem::path Find(const char* folder, const std::string& file) const;
  void LoadTexts();
  void LoadLayers();
  static std::array<uint32_t, 32> ReadCollisions(const Json& collisions, const std::vector<std::string>& names,
                                                 const std::string& file);
  std::filesystem::path root_;
  // How messages name the root: "data" for the game's own folder, else the folder as given.
  std::filesystem::path rootName_ = "data";
  std::vector<std::filesystem::path> overlays_;
  bool textsLoaded_ = false;
  bool layersLoaded_ = false;
  // A layers file that failed stays failed: every later reader gets the same error, never defaults.
  std::string layersError_;
  std::array<uint32_t, 32> layerMeets_{};
  std::unordered_map<std::string, std::vector<std::string>> texts_;
  std::vector<std::string> layers_;
  struct KeptTemplate;  // the document and its file's name (DataFiles.cpp)
  const KeptTemplate& Template(const std::string& name);
  std::unordered_map<std::string, KeptTemplate> templates_;
};

}  // namespace dw
