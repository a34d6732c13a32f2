#include "web/web_audio.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace {

// The page keeps its context in Module.tbAudio = {context, end}: end is the context time the
// last scheduled stretch runs to. Seconds scheduled ahead of the clock, 0 after a gap (the
// schedule then starts again just ahead of the clock), or -1 without a running context.
EM_JS(double, page_audio_lead, (), {
    const a = Module.tbAudio;
    if (!a || !a.context || a.context.state != "running") return -1;
    const now = a.context.currentTime;
    if (a.end < now) {
        // Not counted the first time, nor after a hidden tab (no frames ran meanwhile).
        if (a.end > 0 && !a.away) a.gaps = (a.gaps || 0) + 1;
        a.away = false;
        a.end = now + 0.005;
    }
    return a.end - now;
});

// Schedules mono samples at `rate` right after the last stretch. A buffer at the mixer's rate
// is resampled by the browser when the context runs at another.
EM_JS(void, page_audio_queue, (const float* samples, int frames, int rate), {
    const a = Module.tbAudio;
    if (!a || !a.context) return;
    try {
        const buffer = a.context.createBuffer(1, frames, rate);
        buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames), 0);
        const source = a.context.createBufferSource();
        source.buffer = buffer;
        source.connect(a.context.destination);
        source.start(a.end);
        a.end += frames / rate;
    } catch (e) {
        // A context closed under us: the next frame finds it not running.
    }
});

constexpr int kMostBlockFrames = 48000 / 4;

}  // namespace

namespace web {

WebAudioOutput::WebAudioOutput() : WebAudioOutput(Options{}) {}

WebAudioOutput::WebAudioOutput(Options options)
    : mixer_(options.rate > 0 ? options.rate : 48000, 1), options_(options) {
    block_.resize(kMostBlockFrames);
}

bool WebAudioOutput::running() const {
    return page_audio_lead() >= 0;
}

void WebAudioOutput::mix_away(double seconds) {
    if (seconds <= 0) return;
    pending_frames_ += seconds * mixer_.output_rate();
    int frames = static_cast<int>(pending_frames_);
    pending_frames_ -= frames;
    while (frames > 0) {
        const int n = std::min(frames, kMostBlockFrames);
        mixer_.mix(block_.data(), n);
        frames -= n;
    }
}

void WebAudioOutput::advance(double seconds) {
    mixer_.advance(seconds);
    const double lead = page_audio_lead();
    if (lead < 0) {
        mix_away(seconds);
        return;
    }
    pending_frames_ = 0;
    // Frames slower than the lead allows (a software-painted page) stretch it to ride out
    // the next one, up to a bound; a long hitch falls back at once, a steady pace slowly.
    const double frame = std::clamp(seconds, 0.0, 0.25);
    slow_frame_ = frame > slow_frame_ ? frame : slow_frame_ * 0.98 + frame * 0.02;
    const double target = std::min(std::max(options_.lead_seconds, 1.5 * slow_frame_), 0.2);
    const int rate = mixer_.output_rate();
    int missing = static_cast<int>(std::ceil((target - lead) * rate));
    missing = std::min(missing, kMostBlockFrames);
    if (missing > 0) {
        mixer_.mix(block_.data(), missing);
        page_audio_queue(block_.data(), missing, rate);
        ++stats_.blocks;
    }
    stats_.lead_ms = 1000.0 * (lead + std::max(missing, 0) / static_cast<double>(rate));
    stats_.most_lead_ms = std::max(stats_.most_lead_ms, stats_.lead_ms);
}

}  // namespace web
