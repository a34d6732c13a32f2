// The command's own program links no window library, so headless, offscreen, campaign and
// check runs load none. A run that opens a window becomes the window's program, started in
// this process's place with the same arguments: its messages and exit status are the run's.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frontends.hpp"
#include "app/run.hpp"

namespace app {

int run_window(const Options&) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path program = ec ? fs::path(kWindowProgram) : self.parent_path() / kWindowProgram;
    std::vector<std::string> args = command_line_arguments();
    std::vector<char*> argv;
    // Its own name in a process list says it is the game.
    std::string name = "traceblade";
    argv.push_back(name.data());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The window is known to the desktop by the game's name, as before, not by the program's.
    ::setenv("SDL_VIDEO_X11_WMCLASS", "traceblade", 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "traceblade", 0);
    std::fflush(stdout);
    std::fflush(stderr);
    // Without /proc the program is looked for on the PATH.
    if (ec)
        ::execvp(kWindowProgram, argv.data());
    else
        ::execv(program.c_str(), argv.data());
    const int e = errno;
    std::fprintf(stderr,
                 "traceblade: cannot start the window's program %s (%s); use --headless or "
                 "--screenshot FILE.png\n",
                 program.c_str(), std::strerror(e));
    return 1;
}

}  // namespace app
