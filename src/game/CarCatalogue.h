#pragma once
// data/cars.json: every drivable car the game knows, in car-index order (the index the store's
// "carIndex" and car open keys count in). The garage's carousel and prices, the licence gate,
// the licence shop, the scene setup and the lobby's spawn list all read it here:
//
//   { "cars": [ { "template": "carJeep2Prefab", "name": {"text": "car.boxTruck"}, "price": 0,
//                 "licence": "CargoLicense", "forSale": false, "missionGroup": "delivery" }, ... ] }
//
// A car that needs no licence and is not for sale is open from the start; every other car is
// open once its open key holds a non-zero value (a purchase, or the licence it needs).
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Reflection.h"

namespace dw {

struct CarEntry {
  TemplateRef templateName;  // the car's object template in data/templates
  LangText name;             // what the player reads, a text key
  int price = 0;             // money units the garage asks for a car for sale
  std::string licence;       // "CargoLicense", "BusLicense", "EmergencyLicense", or none
  bool forSale = false;      // the garage offers Buy while it is locked
  std::string missionGroup;  // the scene's mission group it drives in, or none

  bool openFromStart() const { return licence.empty() && !forSale; }

  static void Reflect(auto& t) {
    t.field("template", &CarEntry::templateName)
        .field("name", &CarEntry::name)
        .field("price", &CarEntry::price)
        .field("licence", &CarEntry::licence)
        .field("forSale", &CarEntry::forSale)
        .field("missionGroup", &CarEntry::missionGroup);
  }
};

class CarCatalogue {
 public:
  // Reads data/cars.json; a file that does not read is one error line and no cars at all.
  explicit CarCatalogue(World& world);

  // Checks a catalogue document; throws DataError naming the file and the JSON location.
  static std::vector<CarEntry> Read(World& world, const Json& doc, const std::string& file);

  const std::vector<CarEntry>& cars() const { return cars_; }
  int size() const { return static_cast<int>(cars_.size()); }
  bool empty() const { return cars_.empty(); }
  const CarEntry& operator[](int index) const { return cars_[static_cast<size_t>(index)]; }
  bool Has(int index) const { return index >= 0 && index < size(); }
  // The car's template name; empty outside the catalogue.
  const std::string& TemplateOf(int index) const;
  // A car index read from the store: itself when the catalogue has it, else the first car,
  // with one warning.
  int StoredIndex(int index) const;
  // The car index of a template; -1 when no car uses it.
  int IndexOf(std::string_view templateName) const;
  // Every car's template, in catalogue order: what a room may spawn.
  std::vector<std::string> TemplateNames() const;

 private:
  std::vector<CarEntry> cars_;
  std::string file_;
};

}  // namespace dw
