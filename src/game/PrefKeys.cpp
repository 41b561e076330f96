/*
 * Wraps the preference store with create-on-read getters, and routes money changes through one
 * saturating sum. Each change reads the store afresh and writes straight back, so callers need not
 * hold a balance.
 */
#include "game/PrefKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dw {

int GetOrCreateInt(Prefs& prefs, std::string_view key, int defaultValue) {
  if (!prefs.HasKey(key)) prefs.SetInt(key, defaultValue);
  return prefs.GetInt(key);
}

float GetOrCreateFloat(Prefs& prefs, std::string_view key, float defaultValue) {
  if (!prefs.HasKey(key)) prefs.SetFloat(key, defaultValue);
  return prefs.GetFloat(key);
}

std::string GetOrCreateString(Prefs& prefs, std::string_view key, std::string_view defaultValue) {
  if (!prefs.HasKey(key)) prefs.SetString(key, defaultValue);
  return prefs.GetString(key);
}

int AddMoney(int money, int delta) {
  // Widened so that a huge reward cannot overflow (undefined behaviour) into a debt.
  const int64_t sum = int64_t{money} + delta;
  // 2147483647 plus 500 stays 2147483647.
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An absent key counts as 0 and debts are not refused: a delta of -20 then stores -20. Callers
// check affordability first.
int ChangeMoney(Prefs& prefs, int delta) {
  const int money = AddMoney(prefs.GetInt(keys::kPlayerMoney), delta);
  prefs.SetInt(keys::kPlayerMoney, money);
  return money;
}

int PayCrossPromotionBonus(Prefs& prefs) {
  if (!prefs.HasKey(keys::kPlayerMoney)) {
    prefs.SetInt(keys::kPlayerMoney, kCrossPromotionBonus);
    return kCrossPromotionBonus;
  }
  return ChangeMoney(prefs, kCrossPromotionBonus);
}

// Key numbers start at 1, so car index 0 uses "car1open".
std::string CarOpenKey(int carIndex) { return "car" + std::to_string(carIndex + 1) + "open"; }

std::string MoneyText(int amount) { return std::to_string(amount) + "$"; }

}  // namespace dw
