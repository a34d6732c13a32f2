/*
 * Drives the mixer from the game loop and hands its samples to an SDL audio device by queueing.
 * The constructor opens the device first, since the mixer takes its rate and channel count from
 * what was opened. After that each advance() either tops up the device queue or, with no device,
 * mixes the elapsed time into a buffer that is thrown away, so voices still end on time.
 */
#include "audio/sdl_audio_output.hpp"

#include <SDL.h>

#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#endif

#include <algorithm>

#include "engine/log.hpp"

namespace audio {

namespace {

constexpr int kScratchFrames = 2048;

void report_line(const SdlAudioOutput::Options& options, const std::string& line) {
    if (options.report) {
        options.report(line);
    } else {
        engine::log_error(line);
    }
}

#if __has_include(<dlfcn.h>)
extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA reports a machine without a sound card on standard error, a dozen lines from inside
// SDL's device probing (and again from its hot-plug checks). The game says so once itself, so
// the library is told to keep quiet before SDL loads it. The handle stays open: unloading the
// library would forget the handler.
void quiet_alsa() {
#if __has_include(<dlfcn.h>)
    // A static local runs this once per process, whatever the outcome, so later outputs do not
    // load the library again.
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
            set(&ignore_alsa_error);
        return true;
    }();
    (void)done;
#endif
}

}  // namespace

SdlAudioOutput::Device SdlAudioOutput::open_device(const Options& options) {
    Device d;
    d.rate = options.rate > 0 ? options.rate : 48000;
    d.channels = options.channels == 1 ? 1 : 2;
    quiet_alsa();
    // Ownership is noted only when audio was not already running, so that closing this output does
    // not shut down audio someone else started.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            report_line(options, std::string("audio: no sound (") + SDL_GetError() +
                                     "); the game continues silently");
            // Rate and channels are already filled in, so a mixer can still be built for silent
            // running.
            return d;
        }
        d.owns_subsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = d.rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(d.channels);
    want.samples = 1024;
    want.callback = nullptr;  // queued from the main loop
    SDL_AudioSpec got{};
    // SDL may change the rate or channel count but not the format, so it converts from float
    // itself if the hardware needs that.
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &got,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0 || (got.channels != 1 && got.channels != 2)) {
        // The error text is copied before the shutdown calls below can replace it.
        std::string why = id == 0 ? SDL_GetError() : "unsupported channel layout";
        if (id != 0) SDL_CloseAudioDevice(id);
        if (d.owns_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        d.owns_subsystem = false;
        report_line(options, "audio: no sound device (" + why + "); the game continues silently");
        return d;
    }
    d.id = id;
    d.rate = got.freq;
    d.channels = got.channels;
    // SDL opens devices paused; nothing queued would play without this.
    SDL_PauseAudioDevice(id, 0);
    return d;
}

SdlAudioOutput::SdlAudioOutput() : SdlAudioOutput(Options{}) {}

// The mixer and queue length read opened_, so it must be declared before them in the class.
SdlAudioOutput::SdlAudioOutput(Options options)
    : opened_(open_device(options)),
      mixer_(opened_.rate, opened_.channels, options.max_voices),
      queue_frames_(std::max(1, static_cast<int>(opened_.rate * options.queue_seconds))) {
    scratch_.resize(static_cast<std::size_t>(kScratchFrames) * opened_.channels);
}

SdlAudioOutput::~SdlAudioOutput() {
    if (opened_.id != 0) {
        SDL_PauseAudioDevice(opened_.id, 1);
        SDL_ClearQueuedAudio(opened_.id);
        SDL_CloseAudioDevice(opened_.id);
    }
    if (opened_.owns_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::uint32_t SdlAudioOutput::queued_bytes() const {
    return opened_.id != 0 ? SDL_GetQueuedAudioSize(opened_.id) : 0;
}

void SdlAudioOutput::pump() {
    if (opened_.id == 0) return;
    const int frame_bytes = static_cast<int>(sizeof(float)) * mixer_.channels();
    // Bytes become frames: 4096 queued stereo bytes at 8 per frame are 512 frames, so a target of
    // 2048 leaves 1536 to mix. A queue at or over its target skips the loop.
    int queued = static_cast<int>(SDL_GetQueuedAudioSize(opened_.id)) / frame_bytes;
    int missing = queue_frames_ - queued;
    while (missing > 0) {
        int n = std::min(missing, kScratchFrames);
        mixer_.mix(scratch_.data(), n);
        if (SDL_QueueAudio(opened_.id, scratch_.data(), static_cast<Uint32>(n * frame_bytes)) !=
            0) {
            break;  // the device went away; the mixer has still moved on in time
        }
        missing -= n;
    }
}

void SdlAudioOutput::advance(double seconds) {
    mixer_.advance(seconds);
    // With a device, its own playback sets the pace through the queue, and seconds is not used for
    // mixing.
    if (opened_.id != 0) {
        pump();
        return;
    }
    if (seconds <= 0) return;
    pending_frames_ += seconds * mixer_.output_rate();
    int frames = static_cast<int>(pending_frames_);
    // The fraction carries over so short steps do not lose time: 1/144 s at 44100 Hz is 306.25
    // frames, so 306 are mixed and the quarters add up to an extra frame every fourth call.
    pending_frames_ -= frames;
    while (frames > 0) {
        int n = std::min(frames, kScratchFrames);
        mixer_.mix(scratch_.data(), n);
        frames -= n;
    }
}

}  // namespace audio
