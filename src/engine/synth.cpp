#include "engine/synth.hpp"

#include <fstream>

namespace engine::synth {

namespace {

void put_u16(std::ofstream& f, std::uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    f.write(b, 2);
}

void put_u32(std::ofstream& f, std::uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    f.write(b, 4);
}

}  // namespace

std::vector<float> make_seamless_loop(const std::vector<float>& rendered, std::size_t loop_length) {
    loop_length = std::min(loop_length, rendered.size());
    std::vector<float> out(rendered.begin(),
                           rendered.begin() + static_cast<std::ptrdiff_t>(loop_length));
    // The overhang continues the last sample, so fading it in over the head makes the head
    // continue the last sample too. Equal-power weights keep unrelated noise at one level.
    const std::size_t fade = std::min(rendered.size() - loop_length, loop_length);
    for (std::size_t i = 0; i < fade; ++i) {
        double w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade) * kPi / 2;
        out[i] =
            static_cast<float>(rendered[i] * std::sin(w) + rendered[loop_length + i] * std::cos(w));
    }
    // Start where the wave is quiet and flat: turning a seamless loop keeps it seamless, and the
    // first play then begins from silence instead of a click.
    std::size_t best = 0;
    double best_score = 1e9;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        double score = std::fabs(out[i]) + std::fabs(out[i + 1] - out[i]);
        if (score < best_score) {
            best_score = score;
            best = i;
        }
    }
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(best), out.end());
    return out;
}

bool write_wav(const std::string& path, const AudioClip& clip) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    const std::uint32_t rate = static_cast<std::uint32_t>(std::max(1, clip.sample_rate));
    const std::vector<float>& samples = clip.data();
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    put_u32(f, 36 + data_bytes);
    f.write("WAVEfmt ", 8);
    put_u32(f, 16);  // fmt chunk size
    put_u16(f, 1);   // PCM
    put_u16(f, 1);   // mono
    put_u32(f, rate);
    put_u32(f, rate * 2);  // bytes per second
    put_u16(f, 2);         // block align
    put_u16(f, 16);        // bits per sample
    f.write("data", 4);
    put_u32(f, data_bytes);
    for (float v : samples) {
        double c = std::clamp(static_cast<double>(v), -1.0, 1.0);
        auto s = static_cast<std::int16_t>(std::lround(c * 32767.0));
        put_u16(f, static_cast<std::uint16_t>(s));
    }
    f.flush();
    return static_cast<bool>(f);
}

}  // namespace engine::synth
