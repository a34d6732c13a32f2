// Every test program runs with a temporary folder of its own: tests that write fixed names
// there ("the broken copy", "the subset font") cannot trip over another run's files when two
// test runs share a machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/traceblade-tests-XXXXXX";
    const char* own = mkdtemp(tmpl.data());
    if (!own) {
        std::perror("cannot make a temporary folder for the tests");
        return 1;
    }
    setenv("TMPDIR", own, 1);
    setenv("TEST_TMPDIR", own, 1);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(own, ec);
    return status;
}
