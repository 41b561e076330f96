/*
 * Loads the car list once, in the constructor, and answers lookups by index or template name from
 * it. Read decodes the document first and then checks each entry, so a single bad entry rejects
 * the whole list. Nothing in this file changes cars_ after construction, so indices and the
 * references handed out keep their meaning while the catalogue lives.
 */
#include "game/CarCatalogue.h"

#include <algorithm>

#include "game/PrefKeys.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataFiles.h"
#include "platform/data/FieldCodecs.h"

namespace dw {

CarCatalogue::CarCatalogue(World& world) {
  DataFiles& files = world.service<DataFiles>();
  const std::filesystem::path path = files.FilePath("cars.json");
  file_ = files.DisplayName(path);
  try {
    // cars_ is assigned only after Read returns, so a failure midway leaves it empty, not half
    // filled. Errors other than DataError still leave the constructor.
    cars_ = Read(world, files.ReadJson(path), file_);
  } catch (const DataError& e) {
    // Scenes still load: a garage without cars shows none, an arena spawns none.
    Log::Error(e.what());
  }
}

std::vector<CarEntry> CarCatalogue::Read(World& world, const Json& doc, const std::string& file) {
  LoadContext ctx{world, file, {}, {}, nullptr, {}};
  ForEachMember(doc, ctx, "", [&](const std::string& key, const Json&) {
    if (key != "cars") ctx.Fail("/" + key, "unknown field of the car catalogue (only \"cars\")");
  });
  // Tested before the lookup below, so an absent array is reported at its own location.
  if (!doc.contains("cars")) ctx.Fail("/cars", "missing: the catalogue's array of cars");
  std::vector<CarEntry> cars;
  FieldCodec<std::vector<CarEntry>>::Read(doc["cars"], cars, ctx, "/cars");
  if (cars.empty()) ctx.Fail("/cars", "expected at least one car");
  for (size_t i = 0; i < cars.size(); ++i) {
    const std::string p = "/cars/" + std::to_string(i);
    const CarEntry& car = cars[i];
    if (car.templateName.empty()) ctx.Fail(p + "/template", "missing: every car names its object template");
    // Compares with earlier entries only, so the later one is blamed: if cars 0 and 2 share a
    // template, the error is at /cars/2/template and names /cars/0. Without this, IndexOf could
    // never reach the second car.
    for (size_t j = 0; j < i; ++j)
      if (cars[j].templateName.name == car.templateName.name)
        ctx.Fail(p + "/template", "\"" + car.templateName.name + "\" is already car /cars/" + std::to_string(j));
    // An empty licence means none is needed and passes.
    if (!car.licence.empty() &&
        std::find(std::begin(keys::kLicences), std::end(keys::kLicences), car.licence) == std::end(keys::kLicences))
      ctx.Fail(p + "/licence", "expected \"CargoLicense\", \"BusLicense\" or \"EmergencyLicense\", got \"" + car.licence + "\"");
    if (car.price < 0) ctx.Fail(p + "/price", "expected a price of 0 or more, got " + std::to_string(car.price));
  }
  return cars;
}

const std::string& CarCatalogue::TemplateOf(int index) const {
  // Static, because the returned reference must outlive the call.
  static const std::string none;
  return Has(index) ? cars_[static_cast<size_t>(index)].templateName.name : none;
}

int CarCatalogue::StoredIndex(int index) const {
  // An empty catalogue gives 0 without a warning, so 0 is no proof that a car exists; check Has
  // before indexing.
  if (Has(index) || empty()) return Has(index) ? index : 0;
  Log::Warning("car index " + std::to_string(index) + " is not in " + file_ + " (" + std::to_string(size()) +
               " cars): the first car instead");
  return 0;
}

int CarCatalogue::IndexOf(std::string_view templateName) const {
  for (int i = 0; i < size(); ++i)
    if (cars_[static_cast<size_t>(i)].templateName.name == templateName) return i;
  return -1;
}

std::vector<std::string> CarCatalogue::TemplateNames() const {
  std::vector<std::string> out;
  for (const CarEntry& car : cars_) out.push_back(car.templateName.name);
  return out;
}

}  // namespace dw
