#pragma once
#include <cstdint>

namespace engine {

// One seeded generator per run, so a run is reproduced by its seed.
// Integer ranges exclude the upper bound; float ranges include both ends.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { set_seed(seed); }
    void set_seed(std::uint64_t seed);
    std::uint64_t seed() const { return seed_; }
    std::uint64_t next_u64();
    // [min, max); returns min when max <= min.
    int range(int min, int max);
    // [min, max]
    float range(float min, float max);
    // [0, 1]
    float value();

private:
    std::uint64_t seed_ = 1;
    std::uint64_t s_[4] = {};
};

}  // namespace engine
