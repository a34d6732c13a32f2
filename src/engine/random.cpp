#include "engine/random.hpp"

namespace engine {

static std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

static std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

void Random::set_seed(std::uint64_t seed) {
    seed_ = seed;
    std::uint64_t x = seed;
    for (auto& s : s_)
        s = splitmix64(x);
}

std::uint64_t Random::next_u64() {
    // xoshiro256**: small, fast and the same on every platform.
    std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-shift maps 64 random bits onto [0, span) without modulo bias worth noting.
    unsigned __int128 m = static_cast<unsigned __int128>(next_u64()) * span;
    return static_cast<int>(min + static_cast<std::int64_t>(m >> 64));
}

float Random::value() {
    // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
    std::uint32_t bits = static_cast<std::uint32_t>(next_u64() >> 40);
    return static_cast<float>(bits) / 16777215.0f;
}

float Random::range(float min, float max) {
    return min + (max - min) * value();
}

}  // namespace engine
