#pragma once
// The one spelling of every preference key the game uses, and the small rules built on them.
// Keys are case-sensitive; every component names a key through these constants only.
// Comments give the type and the value a reader gets when the key is absent.
#include <string>
#include <string_view>

#include "platform/prefs/Prefs.h"

namespace dw {

namespace keys {

inline constexpr std::string_view kPlayerMoney = "playerMoney";    // int, 0: whole money units
inline constexpr std::string_view kLanguage = "language";          // int, 0: index into per-language texts
inline constexpr std::string_view kCarIndex = "carIndex";          // int, 0: the player's car, 0-based
inline constexpr std::string_view kIsMultiplayer = "isMultiplayer";  // int, 0: 0 single player, 1 networked
inline constexpr std::string_view kGameMode = "gameMode";          // int, 0: 1 = every bot hunts the player
inline constexpr std::string_view kCameraFar = "cameraFar";        // float, 0: play camera far clip, metres
inline constexpr std::string_view kScene = "scene";                // int, 0: garage opens on 0 main, 1 car choice
inline constexpr std::string_view kIsFreeRide = "isFreeRide";      // int, 0
inline constexpr std::string_view kIsButtons = "isButtons";        // int, 0: 1 buttons steer, 0 tilt
inline constexpr std::string_view kIsRain = "isRain";              // int, 0: 0, 1 or 2
inline constexpr std::string_view kIsDay = "isDay";                // int, 0: 0, 1 or 2
inline constexpr std::string_view kPlayerName = "playerName";      // string, ""
inline constexpr std::string_view kAdcount = "adcount";            // int, 0
inline constexpr std::string_view kCargoLicense = "CargoLicense";  // int, 0: 1 = owned
inline constexpr std::string_view kBusLicense = "BusLicense";      // int, 0: 1 = owned
inline constexpr std::string_view kEmergencyLicense = "EmergencyLicense";  // int, 0: 1 = owned
// Every driving licence the shop sells and a car may need.
inline constexpr std::string_view kLicences[] = {kCargoLicense, kBusLicense, kEmergencyLicense};
inline constexpr std::string_view kLocationIndex = "locationIndex";  // int, absent = load nothing
inline constexpr std::string_view kDivision = "division";          // string, ""
inline constexpr std::string_view kPlayerScore = "playerScore";    // int, 0
inline constexpr std::string_view kPlayerRaceProgress = "playerRaceProgress";  // int, 0
inline constexpr std::string_view kRaceIndex = "raceIndex";        // int, 0: 1 = police money mode
inline constexpr std::string_view kQualityLevel = "qualityLevel";  // int, absent: the renderer's default level (0..5)

}  // namespace keys

// What the cross-promotion links pay, once per promoted game.
inline constexpr int kCrossPromotionBonus = 500;

// Create-if-missing: writes the default when the key is absent, then reads the key. A key that
// exists with another type is left alone and reads as that type's absent value.
int GetOrCreateInt(Prefs& prefs, std::string_view key, int defaultValue);
float GetOrCreateFloat(Prefs& prefs, std::string_view key, float defaultValue);
std::string GetOrCreateString(Prefs& prefs, std::string_view key, std::string_view defaultValue);

// money + delta, saturating at the int range instead of wrapping.
int AddMoney(int money, int delta);

// Reads "playerMoney", adds the signed amount and writes the sum back at once; returns the sum.
// The sum saturates at the int range instead of wrapping.
int ChangeMoney(Prefs& prefs, int delta);

// The cross-promotion bonus: 500 when "playerMoney" is absent, else the stored money plus 500.
// Returns the new money.
int PayCrossPromotionBonus(Prefs& prefs);

// "car" + (carIndex + 1) + "open": 1 once the car is bought.
std::string CarOpenKey(int carIndex);
// The amount followed by "$", e.g. "150$", "-20$".
std::string MoneyText(int amount);

}  // namespace dw
