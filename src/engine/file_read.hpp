#pragma once
// Reading a small file that someone else may have replaced with anything: only a regular file
// of bounded size is read, and it is checked on the opened descriptor before a byte is read,
// so a pipe never blocks, a device never streams and a huge file costs nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

enum class ReadFailure { None, Missing, Permission, NotRegular, TooLarge, Io };

struct FileText {
    std::string text;
    ReadFailure failure = ReadFailure::None;
    std::string reason;  // "not a regular file", "larger than 1024 KiB", "Permission denied"
    bool ok() const { return failure == ReadFailure::None; }
};

enum class Links { Follow, Refuse };

// Links::Refuse: a symbolic link in place of the file is not read (NotRegular), for the game's
// own data files and for a folder that others may be able to write.
FileText read_small_file(const std::filesystem::path& file, std::uintmax_t max_bytes,
                         Links links = Links::Follow);

}  // namespace engine
