#pragma once
// How every mission pays (deliveries, ambulance runs, bus fares): the reward goes onto the
// scene's HUD copy of the money and, separately, onto the stored money read fresh at that
// moment, so whatever else changed the store since the scene began (a police bonus, say) is
// kept. The scene's reward message ("5points") shows what was earned and hides itself.
#include <string>

namespace dw {

class World;

// The reward message's text: "+500$".
std::string RewardText(int reward);

// Pays `reward` once; returns the stored money after it.
int PayMissionReward(World& world, int reward);

}  // namespace dw
