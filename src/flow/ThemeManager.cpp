#include "flow/ThemeManager.hpp"

void ThemeManager::Theme(int chapter) {
    applied_ = chapter;
}
