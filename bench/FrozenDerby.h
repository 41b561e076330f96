#pragma once
// The derby the benchmarks time: bench/data/derbytrack1.json, a copy of the arena frozen when
// these benchmarks were written, so that the real scene growing (into the city, with props)
// does not move the figures. Cars beyond its ten spawn points get points of their own on the
// same circle, between the others.
#include <string>
#include <vector>

namespace dw {

class World;
class CarControl;

namespace bench {

// Loads the frozen arena into `world` with `cars` cars (the player's and cars - 1 bots) and
// returns every car's CarControl, the player's first.
std::vector<CarControl*> LoadFrozenDerby(World& world, int cars);

// The child process the memory benchmark starts: a whole headless derby (or `runs` of them,
// one after the other), then its peak memory on standard output.
int RunDerbyAlone(int cars, float seconds, int runs = 1);

}  // namespace bench
}  // namespace dw
