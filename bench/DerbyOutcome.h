#pragma once
// One seeded derby on a real arena with a chosen kind of player, reported as one line for
// tools/derby_winrate.py, which runs the arenas × seeds in parallel and prints the win rates.
#include <string>

namespace dw::bench {

// `player`: "idle" (touches nothing), "throttle" (holds the throttle, never steers) or "drive"
// (steers at the nearest live bot at full throttle and backs off when it sticks). Prints
//   outcome <scene> <seed> <player> place=<n> end=<s> how=<wrecked|won|quiet|undecided> quietest=<s>
// and returns 0, or prints why it could not run and returns 1.
int RunDerbyOutcome(const std::string& scene, unsigned long seed, const std::string& player, float seconds);

}  // namespace dw::bench
