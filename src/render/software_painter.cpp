#include "render/software_painter.hpp"

#include <algorithm>
#include <cmath>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#define TB_PAINT_THREADS 1
#endif

namespace render {

namespace {

bool overlap(const ClipBox& a, const ClipBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

ClipBox join(const ClipBox& a, const ClipBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

long long area(const ClipBox& b) {
    return static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
}

// Boxes closer than this are painted as one: each region paint walks the whole list.
constexpr int kNear = 24;
constexpr std::size_t kMostRegions = 8;
// Pictures smaller than this are painted by one thread: waking others costs more.
constexpr long long kLeastShared = 128 * 1024;
constexpr int kMostThreads = 4;

}  // namespace

// A few threads, started once, that take bands of a picture in turn with the caller.
class PaintCrew {
public:
    using Job = void (*)(void* context, int task, int hand);

#if defined(TB_PAINT_THREADS)
    explicit PaintCrew(int helpers) {
        for (int i = 0; i < helpers; ++i)
            threads_.emplace_back([this, i] { serve(i + 1); });
    }
    ~PaintCrew() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    // Runs tasks 0..count-1, each once, on the caller (hand 0) and the helpers; returns when
    // all are done.
    void run(int count, Job job, void* context) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            context_ = context;
            count_ = count;
            next_.store(0);
            busy_ = static_cast<int>(threads_.size());
            ++generation_;
        }
        wake_.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        // A band that failed (out of memory) fails the paint on the caller, never a helper.
        if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
    }

private:
    void work(int hand) {
        try {
            for (int t = next_.fetch_add(1); t < count_; t = next_.fetch_add(1))
                job_(context_, t, hand);
        } catch (...) {
            next_.store(count_);  // the rest is left undone
            std::lock_guard<std::mutex> lock(fail_mutex_);
            if (!failed_) failed_ = std::current_exception();
        }
    }
    void serve(int hand) {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            lock.unlock();
            work(hand);
            lock.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    bool stop_ = false;
    Job job_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0, busy_ = 0;
    std::atomic<int> next_{0};
    std::mutex fail_mutex_;
    std::exception_ptr failed_;
#else
    explicit PaintCrew(int) {}
    void run(int count, Job job, void* context) {
        for (int t = 0; t < count; ++t)
            job(context, t, 0);
    }
#endif
};

SoftwarePainter::SoftwarePainter(const PixelTarget& target) : target_(target) {
    marks_.reserve(1024);
    last_marks_.reserve(1024);
    texts_.reserve(1024);
    dirty_.reserve(kMostRegions + 1);
    bands_.reserve(kMostRegions * kMostThreads * 4);
#if defined(TB_PAINT_THREADS)
    set_threads(static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMostThreads))));
#else
    set_threads(1);
#endif
}

SoftwarePainter::~SoftwarePainter() = default;

void SoftwarePainter::set_threads(int threads) {
#if defined(TB_PAINT_THREADS)
    threads = std::clamp(threads, 1, kMostThreads);
#else
    threads = 1;
#endif
    if (threads == threads_ && !hands_.empty()) return;
    crew_.reset();  // started on the first picture big enough to share
    threads_ = threads;
    hands_.clear();
    hands_.resize(static_cast<std::size_t>(threads));
    for (Hand& h : hands_) {
        h.mesh.vertices.reserve(16384);
        h.mesh.indices.reserve(32768);
    }
}

void SoftwarePainter::plan(const DrawList& list) {
    const auto& commands = list.commands();
    marks_.resize(commands.size());
    texts_.resize(commands.size());
    // Every text laid out once, as a whole paint would: its images stay valid all frame.
    text_.begin_frame();
    ClipBox clip = whole_;
    self_contained_ = false;
    bool first = true;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        Mark& m = marks_[i];
        m = {};
        texts_[i] = {};
        switch (c.kind) {
            case CommandKind::Clip:
                clip = clip_within(c.rect, whole_);
                break;
            case CommandKind::ClipReset:
                clip = whole_;
                break;
            case CommandKind::Text:
                m.paints = true;
                if (auto d = text_.layout(list, c)) {
                    texts_[i] = *d;
                    m.key = text_key(*d, clip);
                    m.box = text_bounds(*d, clip);
                } else {
                    m.key = 0x7E47;
                }
                break;
            default:
                m.paints = true;
                m.key = shape_key(list, c, clip);
                m.box = shape_bounds(list, c, clip);
                break;
        }
        if (first && m.paints) {
            first = false;
            // A frame that starts by painting every pixel owes nothing to the one before.
            self_contained_ = c.kind == CommandKind::Clear || covers_opaquely(list, c, whole_);
        }
        if (first && c.kind == CommandKind::Clip) first = false;
    }
}

void SoftwarePainter::add_dirty(ClipBox box) {
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    // Joined with every box it overlaps or nearly touches, until it touches none.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < dirty_.size(); ++i) {
            const ClipBox near{dirty_[i].x0 - kNear, dirty_[i].y0 - kNear, dirty_[i].x1 + kNear,
                               dirty_[i].y1 + kNear};
            if (overlap(near, box)) {
                box = join(box, dirty_[i]);
                dirty_[i] = dirty_.back();
                dirty_.pop_back();
                joined = true;
                break;
            }
        }
    }
    dirty_.push_back(box);
    if (dirty_.size() <= kMostRegions) return;
    // Too many: the two whose join grows the least become one.
    std::size_t a = 0, b = 1;
    long long best = -1;
    for (std::size_t i = 0; i < dirty_.size(); ++i)
        for (std::size_t j = i + 1; j < dirty_.size(); ++j) {
            const long long grow =
                area(join(dirty_[i], dirty_[j])) - area(dirty_[i]) - area(dirty_[j]);
            if (best < 0 || grow < best) {
                best = grow;
                a = i;
                b = j;
            }
        }
    const ClipBox both = join(dirty_[a], dirty_[b]);
    dirty_[b] = dirty_.back();
    dirty_.pop_back();
    dirty_[a] = dirty_.back();
    dirty_.pop_back();
    add_dirty(both);
}

void SoftwarePainter::find_changes() {
    dirty_.clear();
    // The commands both frames paint in the same order keep their pixels; every other one,
    // of either frame, marks where it paints. Any common order is exact; matching ahead a
    // few commands finds the one where a shape comes or goes.
    constexpr std::size_t kAhead = 16;
    auto next = [](const std::vector<Mark>& v, std::size_t i) {
        while (i < v.size() && !v[i].paints)
            ++i;
        return i;
    };
    std::size_t i = next(last_marks_, 0), j = next(marks_, 0);
    while (i < last_marks_.size() && j < marks_.size()) {
        if (last_marks_[i].key == marks_[j].key) {
            i = next(last_marks_, i + 1);
            j = next(marks_, j + 1);
            continue;
        }
        // Gone from the old frame, or new in this one?
        std::size_t gone = 0, come = 0;
        for (std::size_t k = next(last_marks_, i + 1), n = 1;
             k < last_marks_.size() && n < kAhead && !gone; k = next(last_marks_, k + 1), ++n)
            if (last_marks_[k].key == marks_[j].key) gone = k;
        for (std::size_t k = next(marks_, j + 1), n = 1; k < marks_.size() && n < kAhead && !come;
             k = next(marks_, k + 1), ++n)
            if (marks_[k].key == last_marks_[i].key) come = k;
        if (gone && (!come || gone - i <= come - j)) {
            for (; i < gone; i = next(last_marks_, i + 1))
                add_dirty(last_marks_[i].box);
        } else if (come) {
            for (; j < come; j = next(marks_, j + 1))
                add_dirty(marks_[j].box);
        } else {
            add_dirty(last_marks_[i].box);
            add_dirty(marks_[j].box);
            i = next(last_marks_, i + 1);
            j = next(marks_, j + 1);
        }
    }
    for (; i < last_marks_.size(); i = next(last_marks_, i + 1))
        add_dirty(last_marks_[i].box);
    for (; j < marks_.size(); j = next(marks_, j + 1))
        add_dirty(marks_[j].box);
}

void SoftwarePainter::paint(const DrawList& list) {
    if (!target_.pixels) return;
    whole_ = {0, 0, target_.width, target_.height};
    plan(list);
    const bool again = kept_ && self_contained_ && kept_antialias_ == options_.antialias;
    if (again) {
        find_changes();
        long long changed = 0;
        for (const ClipBox& b : dirty_)
            changed += area(b);
        // Most of the picture: one paint of it all walks the list once.
        if (changed * 4 > area(whole_) * 3) dirty_.assign(1, whole_);
    } else {
        dirty_.assign(1, whole_);
    }
    kept_ = false;  // until the paint is whole: a failed one leaves the pixels unknown
    paint_regions(list);
    marks_.swap(last_marks_);
    kept_ = self_contained_;
    kept_antialias_ = options_.antialias;
}

void SoftwarePainter::paint(const DrawList& list, const PixelRect& region) {
    if (!target_.pixels) return;
    whole_ = {0, 0, target_.width, target_.height};
    plan(list);
    dirty_.assign(1, pixel_region(region, target_.width, target_.height));
    paint_regions(list);
    // Outside the region the target holds some other frame.
    kept_ = false;
}

void SoftwarePainter::paint_regions(const DrawList& list) {
    long long total = 0;
    for (const ClipBox& b : dirty_)
        total += area(b);
    if (threads_ <= 1 || total < kLeastShared) {
        for (const ClipBox& b : dirty_)
            paint_region(list, b, hands_[0]);
        return;
    }
    // Bands of rows, a few for each thread so that one slow band does not hold the rest up.
    // Each band paints exactly what a whole paint puts in it.
    bands_.clear();
    const long long per_band = std::max<long long>(total / (threads_ * 3), 16 * 1024);
    for (const ClipBox& b : dirty_) {
        const int w = std::max(b.x1 - b.x0, 1);
        const int rows = static_cast<int>(std::max<long long>(per_band / w, 8));
        for (int y = b.y0; y < b.y1; y += rows)
            bands_.push_back({b.x0, y, b.x1, std::min(b.y1, y + rows)});
    }
    if (!crew_) crew_ = std::make_unique<PaintCrew>(threads_ - 1);
    painting_ = &list;
    crew_->run(
        static_cast<int>(bands_.size()),
        [](void* self, int task, int hand) {
            auto* p = static_cast<SoftwarePainter*>(self);
            p->paint_region(*p->painting_, p->bands_[static_cast<std::size_t>(task)],
                            p->hands_[static_cast<std::size_t>(hand)]);
        },
        this);
    painting_ = nullptr;
}

void SoftwarePainter::paint_region(const DrawList& list, const ClipBox& region, Hand& hand) {
    const int tw = target_.width, th = target_.height;
    // Clips narrow the region, never widen it.
    ClipBox clip = region;
    hand.overdraw.find(list, region);
    const auto& commands = list.commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        // What paints nowhere in the region is passed over.
        if (marks_[i].paints && !overlap(marks_[i].box, region)) continue;
        switch (c.kind) {
            case CommandKind::Clear: {
                // A backdrop over the whole region right after paints every pixel anyway.
                if (i + 1 < commands.size() && covers_opaquely(list, commands[i + 1], clip)) break;
                Rgba8 k = to_rgba8(c.color);
                k.a = 255;
                fill_rect(target_, clip, 0, 0, static_cast<float>(tw), static_cast<float>(th), k);
                break;
            }
            case CommandKind::Clip:
                clip = clip_within(c.rect, region);
                break;
            case CommandKind::ClipReset:
                clip = region;
                break;
            case CommandKind::Text:
                if (texts_[i].glyphs) blend_text(texts_[i], target_, clip);
                break;
            default:
                // Each shape by its outline with exact edge coverage (a triangle mesh only
                // where the shape needs one).
                paint_shape(list, c, target_, clip, options_, hand.mesh, hand.overdraw.hidden(i));
                break;
        }
    }
}

}  // namespace render
