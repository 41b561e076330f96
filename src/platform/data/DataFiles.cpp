/*
 * Finds the data files under a root folder and its overlays, reads them with limits on size and
 * nesting, and turns them into tables kept in memory. A lookup yields a path, ReadText takes its
 * bytes, ParseJson checks depth and parses, and the callers check the shape of the document and
 * store it. Texts and layers load when first asked for, each template when first named, and
 * SetRoot drops them together. Refusals are thrown as DataError carrying the display name of the
 * file.
 */
#include "platform/data/DataFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/data/FieldCodecs.h"

namespace dw {

namespace fs = std::filesystem;

// rootName_ copies root_, not the parameter, which has already been moved from; this relies on
// root_ being declared before rootName_.
DataFiles::DataFiles(std::filesystem::path root) : root_(std::move(root)), rootName_(root_) {}

DataFiles::~DataFiles() = default;

// An empty DENTWORKS_DATA counts as unset. Only a folder taken from the environment replaces the
// default "data" in messages.
DataFiles::DataFiles() {
  const char* env = std::getenv("DENTWORKS_DATA");
  root_ = (env && *env) ? fs::path(env) : fs::path(DW_DATA_DIR);
  if (env && *env) rootName_ = root_;
}

// Overlays stay in place. Pointers and references from Text, TemplateJson and TemplateFile dangle
// after this call, since their maps are emptied. layerMeets_ needs no reset: clearing
// layersLoaded_ makes the next reader fill it again.
void DataFiles::SetRoot(fs::path root) {
  root_ = std::move(root);
  rootName_ = root_;
  textsLoaded_ = layersLoaded_ = false;
  layersError_.clear();
  texts_.clear();
  templates_.clear();
  layers_.clear();
}

// The overlay added last wins. The path under the root is returned without a check, so the result
// may name a file that does not exist, and the caller has to deal with that.
fs::path DataFiles::Find(const char* folder, const std::string& file) const {
  std::error_code ec;
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if (fs::path p = *it / folder / file; fs::is_regular_file(p, ec)) return p;
  return root_ / folder / file;
}

// A name with a slash or ".." counts as no template, which keeps the lookup to files directly
// inside a templates folder.
bool DataFiles::TemplateExists(const std::string& name) const {
  std::error_code ec;
  // A template read once is kept and stays instantiable without asking the file system again.
  return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
         (templates_.count(name) || fs::is_regular_file(TemplatePath(name), ec));
}

// A relative path that starts with ".." lies outside the folder tried, so the next one is tried.
// With root /x/data named "data", /x/data/scenes/a.json becomes data/scenes/a.json; an overlay
// /t/fixtures contributes only its last part, giving fixtures/scenes/a.json. A path under none of
// them is returned as it is.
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

namespace {

// "line L, column C" of a byte offset, for a person to find.
std::string Place(const std::string& text, size_t at) {
  at = std::min(at, text.size());
  int line = 1, col = 1;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The offset of the first bracket past kMaxJsonDepth, or npos. Everything that walks a document
// (copies, comparisons, dumps, the loaders) recurses, so depth is refused before parsing.
size_t TooDeepAt(const std::string& text) {
  // Brackets inside strings do not count, and a backslash skips the next character so that an
  // escaped quote does not end the string. Surplus closing brackets are ignored here and left for
  // the parser to report. With a limit of 128, the 129th bracket open at once is the one returned.
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > DataFiles::kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string::npos;
}

}  // namespace

Json DataFiles::ParseJson(const std::string& text, const std::string& displayName) {
  if (const size_t at = TooDeepAt(text); at != std::string::npos)
    throw DataError(displayName + ": " + Place(text, at) + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                    " arrays and objects");
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    // The library counts bytes from 1 and Place counts from 0, hence the step back; 0 is kept so
    // the subtraction cannot wrap round.
    throw DataError(displayName + ": " + Place(text, e.byte == 0 ? 0 : e.byte - 1) + ": not valid JSON (" +
                    ClipForMessage(what, 200) + ")");
  } catch (const Json::exception& e) {
    // A number past the range of a double ("1e999") is refused by the library with no place.
    std::string what = e.what();
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    throw DataError(displayName + ": not valid JSON (" + ClipForMessage(what, 200) + ")");
  }
}

std::string DataFiles::ReadText(const fs::path& p, const std::string& displayName) {
  std::error_code ec;
  const auto status = fs::status(p, ec);
  if (!fs::exists(status)) throw DataError(displayName + ": cannot be read (missing file?)");
  if (!fs::is_regular_file(status)) throw DataError(displayName + ": not a regular file");
  // If the size cannot be had, ec is set and the number is meaningless, so both the check and the
  // reserve below ignore it; the loop still enforces the limit.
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
  // The last read usually comes up short and fails, yet has delivered bytes; testing gcount keeps
  // that tail.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes)
      throw DataError(displayName + ": more than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
  }
  return text;
}

Json DataFiles::ReadJson(const fs::path& p) const { return ParseJson(ReadText(p, DisplayName(p)), DisplayName(p)); }

struct DataFiles::KeptTemplate {
  Json doc;
  std::string file;
};

// The document is stored only after it has been read and parsed, so a failed template is tried
// again on the next call. The returned reference survives later insertions, because an
// unordered_map does not move its elements.
const DataFiles::KeptTemplate& DataFiles::Template(const std::string& name) {
  auto it = templates_.find(name);
  if (it != templates_.end()) return it->second;
  if (!TemplateExists(name)) throw DataError("no template \"" + name + "\" in data/templates");
  const fs::path p = TemplatePath(name);
  Json doc = ReadJson(p);
  return templates_[name] = KeptTemplate{std::move(doc), DisplayName(p)};
}

const Json& DataFiles::TemplateJson(const std::string& name) { return Template(name).doc; }

const std::string& DataFiles::TemplateFile(const std::string& name) { return Template(name).file; }

void DataFiles::LoadTexts() {
  textsLoaded_ = true;
  std::error_code ec;
  fs::path dir = root_ / "texts";
  // Without a texts folder the table stays empty and every key is unknown; that is no error.
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified; sorting makes the same file get the blame for a duplicate key
  // on each run.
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
      // Keys share one table across all files, so a later file cannot override an earlier one.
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
  if (layersLoaded_) {
    if (!layersError_.empty()) throw DataError(layersError_);
    return;
  }
  layersLoaded_ = true;
  try {
    // These names hold when the file or its "layers" entry is absent; an entry replaces the whole
    // list. The empty string keeps index 3 unnamed, so Water is 4.
    std::vector<std::string> names = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    std::array<uint32_t, 32> meets;
    meets.fill(~0u);
    fs::path p = root_ / "layers.json";
    std::error_code ec;
    if (fs::exists(p, ec)) {
      const std::string file = DisplayName(p);
      Json j = ReadJson(p);
      if (!j.is_object()) throw DataError(file, "", "expected an object with \"layers\", got " + DescribeJson(j));
      for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "layers" && it.key() != "collisions")
          throw DataError(file, "/" + it.key(), "unknown field of the layers file (layers, collisions)");
      if (j.contains("layers")) {
        const Json& l = j["layers"];
        if (!l.is_array() || l.size() > 32)
          throw DataError(file, "/layers", "expected an array of at most 32 names, got " + DescribeJson(l));
        names.clear();
        for (size_t i = 0; i < l.size(); ++i) {
          if (!l[i].is_string()) throw DataError(file, "/layers/" + std::to_string(i), "expected a string, got " + DescribeJson(l[i]));
          names.push_back(l[i].get<std::string>());
        }
      }
      // Must follow the names, which the collision lists are resolved against.
      if (j.contains("collisions")) meets = ReadCollisions(j["collisions"], names, file);
    }
    // The members are set only once everything has passed, so a failed load leaves no half-read
    // table.
    layers_ = std::move(names);
    layerMeets_ = meets;
  } catch (const DataError& e) {
    layersError_ = e.what();
    throw;
  }
}

std::array<uint32_t, 32> DataFiles::ReadCollisions(const Json& m, const std::vector<std::string>& names,
                                                   const std::string& file) {
  if (!m.is_object()) throw DataError(file, "/collisions", "expected an object of layer lists, got " + DescribeJson(m));
  // An empty name never matches, so unnamed layers cannot be listed. The 32-name limit checked by
  // LoadLayers keeps the index within the shift below.
  auto index = [&](const std::string& name, const std::string& ptr) {
    for (size_t i = 0; i < names.size(); ++i)
      if (!name.empty() && names[i] == name) return static_cast<int>(i);
    throw DataError(file, ptr, "unknown layer \"" + name + "\" (not in /layers)");
  };
  std::array<uint32_t, 32> allowed;
  allowed.fill(~0u);
  for (auto it = m.begin(); it != m.end(); ++it) {
    const std::string ptr = "/collisions/" + it.key();
    const int a = index(it.key(), ptr);
    if (!it.value().is_array()) throw DataError(file, ptr, "expected an array of layer names, got " + DescribeJson(it.value()));
    // A listed layer starts from nothing, so an empty list means it meets no layer; an unlisted
    // one keeps all its bits.
    allowed[static_cast<size_t>(a)] = 0;
    for (size_t i = 0; i < it.value().size(); ++i) {
      const Json& n = it.value()[i];
      const std::string np = ptr + "/" + std::to_string(i);
      if (!n.is_string()) throw DataError(file, np, "expected a layer name, got " + DescribeJson(n));
      allowed[static_cast<size_t>(a)] |= 1u << index(n.get<std::string>(), np);
    }
  }
  std::array<uint32_t, 32> meets;
  meets.fill(~0u);
  // A pair needs both bits, which makes the result symmetric. With only "Default": ["Water"] and
  // the built-in names, allowed[0] is 1 << 4 = 16: layers 0 and 4 meet, 0 and 5 do not although 5
  // allows it, and 0 does not meet itself.
  for (size_t a = 0; a < 32; ++a)
    for (size_t b = 0; b < 32; ++b)
      if (!((allowed[a] >> b) & 1u) || !((allowed[b] >> a) & 1u)) meets[a] &= ~(1u << b);
  return meets;
}

const std::vector<std::string>& DataFiles::LayerNames() {
  LoadLayers();
  return layers_;
}

const std::array<uint32_t, 32>& DataFiles::LayerMeets() {
  LoadLayers();
  return layerMeets_;
}

void DataFiles::CheckShared() { LoadLayers(); }

// An empty name gives -1 even though unnamed slots exist. A layers file that failed to load throws
// here instead.
int DataFiles::LayerIndex(const std::string& name) {
  const auto& names = LayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (!name.empty() && names[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace dw
