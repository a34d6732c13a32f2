#include "flow/ChapterCursusManager.hpp"

void ChapterCursusManager::SetCursus(int level) {
    marked_ = level;
}
