/*
 * Turns a draw list into one mesh and an ordered list of steps, then replays the steps with OpenGL
 * ES calls on the canvas's context. paint() walks the commands: shapes add triangles to the mesh,
 * while a clear, a clip or a text first closes the open range of indices, so the steps keep the
 * list's order. submit() uploads the mesh once and issues the steps. Text images become alpha
 * textures, keyed by image id and kept until the text cache releases them. restore() builds the
 * GPU state, and paint() does nothing unless it succeeded in the constructor.
 */
#include "web/webgl_painter.hpp"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/log.hpp"

namespace web {

using render::Command;
using render::CommandKind;

namespace {

// Maps pixels with y pointing down to clip space with y pointing up. On a target 1080 wide, x =
// 270 gives 270 / 1080 * 2 - 1 = -0.5; y = 0 gives 1, the top edge.
constexpr const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec2 u_target;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = vec4(a_position.x / u_target.x * 2.0 - 1.0,
                       1.0 - a_position.y / u_target.y * 2.0, 0.0, 1.0);
}
)";

// Shapes take their vertex colour; text multiplies it by the glyph coverage in the texture.
constexpr const char* kFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_uv;
uniform sampler2D u_coverage;
uniform float u_textured;
void main() {
    float coverage = mix(1.0, texture2D(u_coverage, v_uv).a, u_textured);
    gl_FragColor = vec4(v_color.rgb, v_color.a * coverage);
}
)";

// A shader that does not compile is logged and still returned: the program then fails to link, and
// restore() reports that by returning false.
GLuint compile(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        engine::log_error(std::string("WebGL shader does not compile: ") + log);
    }
    return s;
}

}  // namespace

// GL names belong to one context, so restore() fills them in again after a loss. 0 means no object
// and -1 no location, as in GL itself.
struct WebGlPainter::Gpu {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    GLuint program = 0, vertex_buffer = 0, index_buffer = 0;
    GLint target = -1, textured = -1, coverage = -1;
    GLint a_position = -1, a_color = -1, a_uv = -1;
    std::unordered_map<std::uint64_t, GLuint> textures;  // coverage image id -> texture
    std::vector<GLuint> doomed;                          // released, deleted after the frame
};

WebGlPainter::WebGlPainter(const char* canvas_selector, render::TextRaster& text)
    : text_(text), gpu_(std::make_unique<Gpu>()) {
    // A text image the cache lets go takes its texture with it, once the frame that may
    // still draw it is drawn.
    text_.on_release([this](const render::TextImage& image) {
        auto it = gpu_->textures.find(image.id);
        if (it == gpu_->textures.end()) return;
        // The name is only queued because a release can come while paint() is still gathering: a
        // step may already hold this texture, and submit() deletes it after drawing.
        gpu_->doomed.push_back(it->second);
        gpu_->textures.erase(it);
    });
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = false;      // the page never shows through the game
    attrs.antialias = false;  // shapes carry their own smooth edges
    attrs.depth = false;
    attrs.stencil = false;
    attrs.premultipliedAlpha = false;
    // The browser may drop the picture once it has been shown, so each frame has to be painted
    // whole.
    attrs.preserveDrawingBuffer = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    attrs.majorVersion = 2;
    gpu_->context = emscripten_webgl_create_context(canvas_selector, &attrs);
    if (gpu_->context <= 0) {
        attrs.majorVersion = 1;
        gpu_->context = emscripten_webgl_create_context(canvas_selector, &attrs);
        if (gpu_->context > 0) {
            // The mesh's indices are 32 bits wide. WebGL 2 draws them as it is, WebGL 1 only with
            // this extension, so the check belongs to the fallback alone.
            emscripten_webgl_make_context_current(gpu_->context);
            // Meshes index past 65,535 vertices.
            if (!emscripten_webgl_enable_extension(gpu_->context, "OES_element_index_uint")) {
                emscripten_webgl_destroy_context(gpu_->context);
                // Zero stands for no context in the test below, in restore() and in the
                // destructor.
                gpu_->context = 0;
            }
        }
    }
    if (gpu_->context <= 0) return;
    ok_ = restore();
}

WebGlPainter::~WebGlPainter() {
    // The callback holds this, and text_ is only borrowed and may outlive the painter, so the
    // callback is replaced before anything is torn down.
    text_.on_release({});
    if (gpu_->context > 0) emscripten_webgl_destroy_context(gpu_->context);
}

// Builds everything from nothing, so the first start and the recovery from a lost context take the
// same path.
bool WebGlPainter::restore() {
    if (gpu_->context <= 0) return false;
    emscripten_webgl_make_context_current(gpu_->context);
    Gpu& g = *gpu_;
    // With the map empty, text_quad() uploads each image again when it is next drawn.
    g.textures.clear();  // a lost context took them
    g.doomed.clear();
    g.program = glCreateProgram();
    glAttachShader(g.program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(g.program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glLinkProgram(g.program);
    GLint linked = 0;
    glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        engine::log_error("WebGL program does not link; painting in software");
        return false;
    }
    // The program, both buffers and the attribute layout are bound once in this method; paint()
    // and submit() rely on them staying current.
    glUseProgram(g.program);
    g.target = glGetUniformLocation(g.program, "u_target");
    g.textured = glGetUniformLocation(g.program, "u_textured");
    g.coverage = glGetUniformLocation(g.program, "u_coverage");
    g.a_position = glGetAttribLocation(g.program, "a_position");
    g.a_color = glGetAttribLocation(g.program, "a_color");
    g.a_uv = glGetAttribLocation(g.program, "a_uv");
    glGenBuffers(1, &g.vertex_buffer);
    glGenBuffers(1, &g.index_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.index_buffer);
    // glVertexAttribPointer remembers the buffer bound at the time of the call, so the vertex
    // buffer has to be bound before these lines.
    const auto stride = static_cast<GLsizei>(sizeof(render::Vertex));
    glEnableVertexAttribArray(static_cast<GLuint>(g.a_position));
    glVertexAttribPointer(static_cast<GLuint>(g.a_position), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(render::Vertex, x)));
    glEnableVertexAttribArray(static_cast<GLuint>(g.a_color));
    // GL_TRUE scales the colour bytes to 0..1: 255 reaches the shader as 1.0.
    glVertexAttribPointer(static_cast<GLuint>(g.a_color), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(render::Vertex, r)));
    glEnableVertexAttribArray(static_cast<GLuint>(g.a_uv));
    glVertexAttribPointer(static_cast<GLuint>(g.a_uv), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(render::Vertex, u)));
    // The sampler reads texture unit 0, the unit that is active by default and that the
    // glBindTexture calls use.
    glUniform1i(g.coverage, 0);
    glUniform1f(g.textured, 0);
    glEnable(GL_BLEND);
    // Source-over with straight alpha, as the software painter blends.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

void WebGlPainter::paint(const render::DrawList& list, int width, int height) {
    if (!ok_) return;
    glViewport(0, 0, width, height);
    glUniform2f(gpu_->target, static_cast<float>(width), static_cast<float>(height));
    // glClear obeys the scissor box, so a clip left on by the last frame would cut this frame's
    // clear.
    glDisable(GL_SCISSOR_TEST);
    kept_.begin_frame(mesh_, options_);
    steps_.clear();
    drawn_to_ = 0;
    for (const Command& c : list.commands()) {
        switch (c.kind) {
            case CommandKind::Clear: {
                // Shapes listed before the clear must be drawn before it, so their range is closed
                // first.
                close_draw();
                Step& step = steps_.emplace_back();
                step.kind = Step::Clear;
                step.r = c.color.r, step.g = c.color.g, step.b = c.color.b;
                break;
            }
            case CommandKind::Clip: {
                close_draw();
                // The scissor box counts rows from the bottom.
                const int x0 = std::clamp(static_cast<int>(std::floor(c.rect.x)), 0, width);
                const int y0 = std::clamp(static_cast<int>(std::floor(c.rect.y)), 0, height);
                const int x1 = std::clamp(
                    static_cast<int>(std::floor(c.rect.x)) + static_cast<int>(std::ceil(c.rect.w)),
                    0, width);
                // The far edge is the floored origin plus the size rounded up: y = 10.6 with h =
                // 5.2 covers rows 10 to 16.
                const int y1 = std::clamp(
                    static_cast<int>(std::floor(c.rect.y)) + static_cast<int>(std::ceil(c.rect.h)),
                    0, height);
                Step& step = steps_.emplace_back();
                step.kind = Step::Scissor;
                // With height 1920, rows 100 to 300 from the top become y = 1920 - 300 = 1620 and
                // h = 200.
                step.x = x0, step.y = height - y1;
                // glScissor refuses a negative size; an empty clip becomes a box of size 0, which
                // lets nothing through.
                step.w = std::max(0, x1 - x0), step.h = std::max(0, y1 - y0);
                break;
            }
            case CommandKind::ClipReset:
                close_draw();
                steps_.emplace_back().kind = Step::NoScissor;
                break;
            case CommandKind::Text:
                // Without this the shapes before the text would fall into the quad's range and be
                // drawn with its texture.
                close_draw();
                draw_text(list, c);
                break;
            default:
                kept_.add(list, c, mesh_);
                break;
        }
    }
    // Shapes after the last clear, clip or text are still open at this point.
    close_draw();
    submit();
}

void WebGlPainter::close_draw(unsigned texture) {
    const auto end = static_cast<std::uint32_t>(mesh_.indices.size());
    if (end == drawn_to_) return;
    // Shapes right after shapes join the draw before them.
    if (!steps_.empty()) {
        Step& last = steps_.back();
        // This happens when a text between the shapes drew nothing: with 0 to 300 closed before
        // the text and 150 indices added after it, the last step grows to 450. One glDrawElements
        // call needs one unbroken range, hence the check that the two meet.
        if (last.kind == Step::Draw && texture == 0 && last.texture == 0 &&
            last.first + last.count == drawn_to_) {
            last.count += end - drawn_to_;
            drawn_to_ = end;
            return;
        }
    }
    Step& step = steps_.emplace_back();
    step.first = drawn_to_;
    step.count = end - drawn_to_;
    step.texture = texture;
    drawn_to_ = end;
}

void WebGlPainter::submit() {
    Gpu& g = *gpu_;
    // A frame without triangles may still have clears to carry out, so only the upload is skipped.
    if (!mesh_.indices.empty()) {
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh_.vertices.size() * sizeof(render::Vertex)),
                     mesh_.vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh_.indices.size() * sizeof(int)),
                     mesh_.indices.data(), GL_STREAM_DRAW);
    }
    // These two mirror the GL state to save calls. text_quad() has bound textures while the frame
    // was gathered, so bound starts at none and the first text draw binds its own.
    unsigned bound = 0;
    bool textured = false;
    for (const Step& step : steps_) {
        switch (step.kind) {
            case Step::Clear:
                glClearColor(step.r, step.g, step.b, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                break;
            case Step::Scissor:
                glEnable(GL_SCISSOR_TEST);
                glScissor(step.x, step.y, step.w, step.h);
                break;
            case Step::NoScissor:
                glDisable(GL_SCISSOR_TEST);
                break;
            case Step::Draw:
                if (step.count == 0) break;
                if ((step.texture != 0) != textured) {
                    textured = step.texture != 0;
                    glUniform1f(g.textured, textured ? 1.0f : 0.0f);
                }
                if (step.texture && step.texture != bound) {
                    glBindTexture(GL_TEXTURE_2D, step.texture);
                    bound = step.texture;
                }
                // The last argument is an offset in bytes into the index buffer: first = 300
                // becomes 1200 with four-byte indices.
                glDrawElements(
                    GL_TRIANGLES, static_cast<GLsizei>(step.count), GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(step.first) * sizeof(int)));
                break;
        }
    }
    // The next frame starts out assuming that u_textured is 0.
    if (textured) glUniform1f(g.textured, 0);
    if (!g.doomed.empty()) {
        glDeleteTextures(static_cast<GLsizei>(g.doomed.size()), g.doomed.data());
        g.doomed.clear();
    }
}

// The rim goes in first so that the glyphs lie over it. A text without a layout or glyphs draws
// nothing.
void WebGlPainter::draw_text(const render::DrawList& list, const Command& c) {
    const auto text = text_.layout(list, c);
    if (!text || !text->glyphs) return;
    if (text->rim)
        text_quad(*text->rim, text->rim_corners, text->rim_color, text->rim_color,
                  text->vertical_gradient);
    text_quad(*text->glyphs, text->corners, text->from, text->to, text->vertical_gradient);
}

void WebGlPainter::text_quad(const render::TextImage& image, const render::Vec2 (&corners)[4],
                             render::Color from, render::Color to, bool vertical) {
    if (image.width <= 0 || image.height <= 0) return;
    // The pixels are uploaded only when an id is first seen, so an image with other pixels needs
    // another id.
    auto [it, made] = gpu_->textures.try_emplace(image.id, 0);
    if (made) {
        glGenTextures(1, &it->second);
        glBindTexture(GL_TEXTURE_2D, it->second);
        // Rows are packed without padding. With the default alignment of 4, a row 5 wide would be
        // read as 8 bytes and the image would come out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, image.width, image.height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, image.coverage.data());
        // Turned and scaled texts stay smooth; no mipmaps for images of any size.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, it->second);
    }
    const render::Rgba8 a = render::to_rgba8(from), b = render::to_rgba8(to);
    // The corners run from top left clockwise. A vertical gradient gives from to the top two and
    // to to the bottom two; otherwise from is on the left and to on the right.
    const render::Rgba8 tl = a, tr = vertical ? a : b, br = b, bl = vertical ? b : a;
    auto vertex = [](render::Vec2 p, render::Rgba8 k, float u, float v) {
        return render::Vertex{p.x, p.y, k.r, k.g, k.b, k.a, u, v};
    };
    const int base = static_cast<int>(mesh_.vertices.size());
    mesh_.vertices.push_back(vertex(corners[0], tl, 0, 0));
    mesh_.vertices.push_back(vertex(corners[1], tr, 1, 0));
    mesh_.vertices.push_back(vertex(corners[2], br, 1, 1));
    mesh_.vertices.push_back(vertex(corners[3], bl, 0, 1));
    mesh_.quad(base, base + 1, base + 2, base + 3);
    // Each quad is closed at once, since the next one may use another texture. paint() closed the
    // shapes before, so the range holds just this quad.
    close_draw(it->second);
}

}  // namespace web
