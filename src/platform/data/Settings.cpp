/*
 * Parses the settings file on the first request and hands out pointers into the kept document; a
 * failed read is reported and replaced by an empty object, so later requests neither retry nor
 * repeat the line.
 */
#include "platform/data/Settings.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"

namespace dw {

Settings::Settings(World& world) : world_(world) {}

const Json* Settings::SectionJson(const std::string& name) {
  if (!read_) {
    read_ = true;
    DataFiles& files = world_.service<DataFiles>();
    const std::filesystem::path path = files.FilePath("settings.json");
    file_ = files.DisplayName(path);
    std::error_code ec;
    // No file is no settings: every section keeps its defaults.
    if (std::filesystem::is_regular_file(path, ec)) {
      try {
        doc_ = files.ReadJson(path);
        if (!doc_.is_object()) {
          Report(DataError(file_, "", "expected an object of named sections, got " + DescribeJson(doc_)).what());
          doc_ = Json::object();
        }
      } catch (const DataError& e) {
        Report(e.what());
        doc_ = Json::object();
      }
    }
  }
  // Without a file doc_ is still JSON null, on which a lookup by key would not work, so it goes
  // straight to end.
  auto it = doc_.is_object() ? doc_.find(name) : doc_.end();
  return it == doc_.end() ? nullptr : &*it;
}

void Settings::Report(const std::string& line) {
  problems_.push_back(line);
  Log::Error(line);
}

}  // namespace dw
