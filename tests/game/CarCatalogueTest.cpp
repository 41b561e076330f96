/*
 * Checks the car catalogue from three sides: the shipped data, the faults its reader reports, and
 * the treatment of a stored car index. The first and last tests take the catalogue that a fresh
 * TestWorld holds as a service, while the middle one passes small JSON documents straight to
 * CarCatalogue::Read. Error and warning texts are compared in full, so rewording a message or
 * changing the number of shipped cars means changing the expectations here too.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TestWorld.h"
#include "game/CarCatalogue.h"
#include "platform/core/Log.h"
#include "platform/data/FieldCodecs.h"

namespace dw {
namespace {

// The shipped catalogue is the cars the garage, the licence gate and the arenas always had.
TEST(CarCatalogue, TheShippedCatalogueHoldsTheEightCarsInCarIndexOrder) {
  test::TestWorld t;
  const CarCatalogue& cars = t.world.service<CarCatalogue>();
  struct Row {
    const char* templateName;
    const char* name;  // in the first language
    int price;
    const char* licence;
    bool forSale;
    const char* missionGroup;
  };
  // A row's position is the car index it describes, so reordering rows changes what is expected of
  // each car.
  const Row rows[] = {
      {"carJeep1Prefab", "Jeep", 0, "", false, ""},
      {"carJeep2Prefab", "Box truck", 0, "CargoLicense", false, "delivery"},
      {"carJeep3Prefab", "Tanker", 0, "CargoLicense", false, "delivery"},
      {"carJeep4Prefab", "City bus", 0, "BusLicense", false, "bus"},
      {"carJeep5Prefab", "Coach", 0, "BusLicense", false, "bus"},
      {"carJeep6Prefab", "Ambulance", 0, "EmergencyLicense", false, "ambulance"},
      {"carJeep7Prefab", "Rammer", 1500, "", true, ""},
      {"carJeep8Prefab", "Twin stripe", 3000, "", true, ""},
  };
  // Fatal on purpose: the loop below runs to cars.size() and indexes rows with it, so a ninth car
  // would read past the table.
  ASSERT_EQ(cars.size(), 8);
  for (int i = 0; i < cars.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.templateName);
    EXPECT_EQ(cars.TemplateOf(i), r.templateName);
    EXPECT_EQ(cars[i].name.Get(0), r.name);
    EXPECT_EQ(cars[i].price, r.price);
    EXPECT_EQ(cars[i].licence, r.licence);
    EXPECT_EQ(cars[i].forSale, r.forSale);
    EXPECT_EQ(cars[i].missionGroup, r.missionGroup);
    // Car 0 is the one row with neither a licence nor a sale flag; a price of 0 alone does not
    // open a car, as rows 1 to 5 show.
    EXPECT_EQ(cars[i].openFromStart(), i == 0);
    EXPECT_EQ(cars.IndexOf(r.templateName), i);
  }
  EXPECT_EQ(cars.IndexOf("carJeep9Prefab"), -1);
  EXPECT_EQ(cars.TemplateOf(8), "");
}

TEST(CarCatalogue, EveryFaultIsNamedByFileAndLocation) {
  const char* car1 = R"({"template": "carJeep1Prefab", "name": "Jeep"})";
  // Puts a valid car first, so the faulty one is the second entry and its path reads /cars/1; it
  // also gives the duplicate case a car to collide with.
  auto with = [&](const std::string& second) { return std::string(R"({"cars": [)") + car1 + ", " + second + "]}"; };
  struct Case {
    std::string doc;
    const char* error;
  };
  const Case cases[] = {
      {with(R"({"name": "Nameless"})"), "cars.json: /cars/1/template: missing: every car names its object template"},
      {with(R"({"template": "carJeep99Prefab"})"), R"(cars.json: /cars/1/template: no template "carJeep99Prefab" in data/templates)"},
      {with(R"({"template": "carJeep1Prefab"})"), R"(cars.json: /cars/1/template: "carJeep1Prefab" is already car /cars/0)"},
      {with(R"({"template": "carJeep2Prefab", "licence": "TruckLicense"})"),
       R"(cars.json: /cars/1/licence: expected "CargoLicense", "BusLicense" or "EmergencyLicense", got "TruckLicense")"},
      {with(R"({"template": "carJeep2Prefab", "price": -5})"), "cars.json: /cars/1/price: expected a price of 0 or more, got -5"},
      {with(R"({"template": "carJeep2Prefab", "price": "cheap"})"), R"(cars.json: /cars/1/price: expected an integer, got "cheap")"},
      {with(R"({"template": "carJeep2Prefab", "colour": "red"})"), "cars.json: /cars/1/colour: unknown field"},
      {R"({"cars": []})", "cars.json: /cars: expected at least one car"},
      {R"({"vans": []})", R"(cars.json: /vans: unknown field of the car catalogue (only "cars"))"},
  };
  test::TestWorld t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    try {
      CarCatalogue::Read(t.world, Json::parse(c.doc), "cars.json");
      // Reached only when Read returns normally, so a document accepted by mistake fails the test.
      ADD_FAILURE() << "read without a fault";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(CarCatalogue, AStoredIndexOutsideTheCatalogueIsTheFirstCarWithOneWarning) {
  test::TestWorld t;
  const CarCatalogue& cars = t.world.service<CarCatalogue>();
  // 2^31-1 once formed the template name "carJeep-2147483648Prefab" by overflowing index + 1.
  for (auto [stored, used] : {std::pair{0, 0}, {7, 7}, {8, 0}, {-1, 0}, {1000, 0}, {INT_MAX, 0}, {INT_MIN, 0}}) {
    std::vector<std::string> warnings;
    // The sink holds a reference to this iteration's warnings, so the old sink must be back before
    // the vector goes out of scope.
    Log::Sink old = Log::SetSink([&](LogLevel level, std::string_view m) {
      if (level == LogLevel::Warning) warnings.emplace_back(m);
    });
    // Non-fatal, so a wrong result still reaches the line that restores the sink.
    EXPECT_EQ(cars.StoredIndex(stored), used) << stored;
    Log::SetSink(std::move(old));
    // Equal values mark an index in range: 7 stays 7 silently, while 8 becomes 0 and must warn
    // once.
    if (stored == used) {
      EXPECT_TRUE(warnings.empty()) << stored;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << stored;
      EXPECT_EQ(warnings[0], "car index " + std::to_string(stored) + " is not in data/cars.json (8 cars): the first car instead");
    }
  }
}

}  // namespace
}  // namespace dw
