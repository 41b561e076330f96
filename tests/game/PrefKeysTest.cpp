#include "game/PrefKeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace {

using dw::Prefs;
namespace keys = dw::keys;

// The key names are the file format: a store written by an earlier build must still be read.
TEST(PrefKeys, NamesAreTheStoredSpellings) {
  const std::pair<std::string_view, const char*> names[] = {
      {keys::kPlayerMoney, "playerMoney"},     {keys::kLanguage, "language"},
      {keys::kCarIndex, "carIndex"},           {keys::kIsMultiplayer, "isMultiplayer"},
      {keys::kGameMode, "gameMode"},           {keys::kCameraFar, "cameraFar"},
      {keys::kScene, "scene"},                 {keys::kIsFreeRide, "isFreeRide"},
      {keys::kIsButtons, "isButtons"},         {keys::kIsRain, "isRain"},
      {keys::kIsDay, "isDay"},                 {keys::kPlayerName, "playerName"},
      {keys::kAdcount, "adcount"},             {keys::kCargoLicense, "CargoLicense"},
      {keys::kBusLicense, "BusLicense"},       {keys::kEmergencyLicense, "EmergencyLicense"},
      {keys::kLocationIndex, "locationIndex"}, {keys::kDivision, "division"},
      {keys::kPlayerScore, "playerScore"},     {keys::kPlayerRaceProgress, "playerRaceProgress"},
      {keys::kRaceIndex, "raceIndex"},         {keys::kQualityLevel, "qualityLevel"},
  };
  std::set<std::string_view> distinct;
  for (const auto& [constant, spelling] : names) {
    EXPECT_EQ(constant, spelling);
    distinct.insert(constant);
  }
  EXPECT_EQ(distinct.size(), std::size(names));
}

TEST(PrefKeys, GetOrCreateWritesTheDefaultOnlyWhenAbsent) {
  Prefs p;
  // Absent: the default is written and read back.
  EXPECT_EQ(dw::GetOrCreateInt(p, keys::kLanguage, 2), 2);
  EXPECT_EQ(dw::GetOrCreateFloat(p, keys::kCameraFar, 100.0f), 100.0f);
  EXPECT_EQ(dw::GetOrCreateString(p, keys::kPlayerName, "player"), "player");
  EXPECT_EQ(p.GetInt(keys::kLanguage), 2);
  EXPECT_EQ(p.GetFloat(keys::kCameraFar), 100.0f);
  EXPECT_EQ(p.GetString(keys::kPlayerName), "player");

  // Present: the stored value wins, also when it equals the type's absent value.
  p.SetInt(keys::kCarIndex, 0);
  p.SetFloat(keys::kCameraFar, 640.0f);
  p.SetString(keys::kPlayerName, "");
  EXPECT_EQ(dw::GetOrCreateInt(p, keys::kCarIndex, 3), 0);
  EXPECT_EQ(dw::GetOrCreateFloat(p, keys::kCameraFar, 100.0f), 640.0f);
  EXPECT_EQ(dw::GetOrCreateString(p, keys::kPlayerName, "Player1"), "");

  // Present with another type: left as it is, read as the absent value of the asked type.
  p.SetString("mixed", "text");
  EXPECT_EQ(dw::GetOrCreateInt(p, "mixed", 9), 0);
  EXPECT_EQ(dw::GetOrCreateFloat(p, "mixed", 9.0f), 0.0f);
  EXPECT_EQ(p.GetString("mixed"), "text");
}

TEST(PrefKeys, ChangeMoneyReadsAddsAndWritesBack) {
  Prefs p;
  struct Step {
    int delta;
    int money;
  } steps[] = {
      {150, 150},  // an absent key is no money
      {-200, -50},  // the store keeps a debt as it is
      {50, 0},
      {INT_MAX, INT_MAX},
      {1, INT_MAX},  // saturates instead of wrapping into a debt
      {INT_MIN, -1},
      {INT_MIN, INT_MIN},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.delta);
    EXPECT_EQ(dw::ChangeMoney(p, s.delta), s.money);
    EXPECT_EQ(p.GetInt(keys::kPlayerMoney), s.money);
  }
  // A change made behind a scene's back (another screen) is the base of the next change.
  p.SetInt(keys::kPlayerMoney, 1000);
  EXPECT_EQ(dw::ChangeMoney(p, -300), 700);
}

TEST(PrefKeys, CrossPromotionBonusPaysFiveHundred) {
  struct Case {
    const char* what;
    bool present;
    int stored;
    int after;
  } cases[] = {
      {"absent key", false, 0, 500},
      {"no money", true, 0, 500},
      {"some money", true, 1200, 1700},
      {"in debt", true, -100, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs p;
    if (c.present) p.SetInt(keys::kPlayerMoney, c.stored);
    EXPECT_EQ(dw::PayCrossPromotionBonus(p), c.after);
    EXPECT_EQ(p.GetInt(keys::kPlayerMoney), c.after);
    EXPECT_EQ(dw::PayCrossPromotionBonus(p), c.after + 500) << "a second bonus adds again";
  }
}

TEST(PrefKeys, NamesBuiltFromNumbers) {
  struct Case {
    int carIndex;
    const char* openKey;
  } cases[] = {{0, "car1open"}, {1, "car2open"}, {9, "car10open"}, {99, "car100open"}};
  for (const auto& c : cases) EXPECT_EQ(dw::CarOpenKey(c.carIndex), c.openKey);
  const std::pair<int, const char*> money[] = {
      {0, "0$"}, {150, "150$"}, {-20, "-20$"}, {1234567, "1234567$"}, {INT_MIN, "-2147483648$"}};
  for (const auto& [amount, text] : money) EXPECT_EQ(dw::MoneyText(amount), text);
}

}  // namespace
