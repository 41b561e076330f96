#include "platform/data/DataFiles.h"

#include <cstdlib>
#include <fstream>

#include "platform/data/FieldCodecs.h"

namespace dw {

namespace fs = std::filesystem;

DataFiles::DataFiles(std::filesystem::path root) : root_(std::move(root)), rootName_(root_) {}

DataFiles::~DataFiles() = default;

DataFiles::DataFiles() {
  const char* env = std::getenv("DENTWORKS_DATA");
  root_ = (env && *env) ? fs::path(env) : fs::path(DW_DATA_DIR);
  if (env && *env) rootName_ = root_;
}

void DataFiles::SetRoot(fs::path root) {
  root_ = std::move(root);
  rootName_ = root_;
  textsLoaded_ = layersLoaded_ = false;
  texts_.clear();
  templates_.clear();
  layers_.clear();
}

fs::path DataFiles::Find(const char* folder, const std::string& file) const {
  std::error_code ec;
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if (fs::path p = *it / folder / file; fs::is_regular_file(p, ec)) return p;
  return root_ / folder / file;
}

bool DataFiles::TemplateExists(const std::string& name) const {
  std::error_code ec;
  return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
         fs::is_regular_file(TemplatePath(name), ec);
}

std::string DataFiles::DisplayName(const fs::path& p) const {
  std::error_code ec;
  fs::path rel = fs::relative(p, root_, ec);
  if (!ec && !rel.empty() && !rel.native().starts_with("..")) return (rootName_ / rel).string();
  for (auto& o : overlays_) {
    rel = fs::relative(p, o, ec);
    if (!ec && !rel.empty() && !rel.native().starts_with("..")) return (o.filename() / rel).string();
  }
  return p.string();
}

Json DataFiles::ParseJson(const std::string& text, const std::string& displayName) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    size_t at = std::min<size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    int line = 1, col = 1;
    for (size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    throw DataError(displayName + ": line " + std::to_string(line) + ", column " + std::to_string(col) +
                    ": not valid JSON (" + what + ")");
  }
}

std::string DataFiles::ReadText(const fs::path& p, const std::string& displayName) {
  std::error_code ec;
  const auto status = fs::status(p, ec);
  if (!fs::exists(status)) throw DataError(displayName + ": cannot be read (missing file?)");
  if (!fs::is_regular_file(status)) throw DataError(displayName + ": not a regular file");
  const std::uintmax_t size = fs::file_size(p, ec);
  if (!ec && size > kMaxFileBytes)
    throw DataError(displayName + ": " + std::to_string(size) + " bytes; a data file may have at most " +
                    std::to_string(kMaxFileBytes >> 20) + " MiB");
  std::ifstream in(p, std::ios::binary);
  if (!in) throw DataError(displayName + ": cannot be read");
  // Read in pieces up to one past the limit, in case the file grew since its size was taken.
  std::string text;
  text.reserve(static_cast<size_t>(ec ? 0 : size));
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes)
      throw DataError(displayName + ": more than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
  }
  return text;
}

Json DataFiles::ReadJson(const fs::path& p) const { return ParseJson(ReadText(p, DisplayName(p)), DisplayName(p)); }

const Json& DataFiles::TemplateJson(const std::string& name) {
  auto it = templates_.find(name);
  if (it != templates_.end()) return it->second;
  if (!TemplateExists(name)) throw DataError("no template \"" + name + "\" in data/templates");
  return templates_[name] = ReadJson(TemplatePath(name));
}

void DataFiles::LoadTexts() {
  textsLoaded_ = true;
  std::error_code ec;
  fs::path dir = root_ / "texts";
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    Json j = ReadJson(f);
    if (!j.is_object()) throw DataError(DisplayName(f), "", "expected an object of text keys, got " + DescribeJson(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string ptr = "/" + it.key();
      if (!it.value().is_array() || it.value().empty())
        throw DataError(DisplayName(f), ptr, "expected a non-empty array of strings, got " + DescribeJson(it.value()));
      std::vector<std::string> v;
      for (size_t i = 0; i < it.value().size(); ++i) {
        const Json& s = it.value()[i];
        if (!s.is_string())
          throw DataError(DisplayName(f), ptr + "/" + std::to_string(i), "expected a string, got " + DescribeJson(s));
        v.push_back(s.get<std::string>());
      }
      if (texts_.count(it.key())) throw DataError(DisplayName(f), ptr, "text key defined twice");
      texts_[it.key()] = std::move(v);
    }
  }
}

const std::vector<std::string>* DataFiles::Text(const std::string& key) {
  if (!textsLoaded_) LoadTexts();
  auto it = texts_.find(key);
  return it == texts_.end() ? nullptr : &it->second;
}

void DataFiles::LoadLayers() {
  layersLoaded_ = true;
  layers_ = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  fs::path p = root_ / "layers.json";
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return;
  Json j = ReadJson(p);
  if (!j.contains("layers")) return;
  const Json& l = j["layers"];
  if (!l.is_array() || l.size() > 32)
    throw DataError(DisplayName(p), "/layers", "expected an array of at most 32 names, got " + DescribeJson(l));
  layers_.clear();
  for (size_t i = 0; i < l.size(); ++i) {
    if (!l[i].is_string()) throw DataError(DisplayName(p), "/layers/" + std::to_string(i), "expected a string");
    layers_.push_back(l[i].get<std::string>());
  }
}

const std::vector<std::string>& DataFiles::LayerNames() {
  if (!layersLoaded_) LoadLayers();
  return layers_;
}

int DataFiles::LayerIndex(const std::string& name) {
  const auto& names = LayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (!name.empty() && names[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace dw
