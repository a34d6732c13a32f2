#pragma once
// Tutorial stage of the first level: "tuto1", "tuto2", "tuto3", or empty once it is over.
// Static, so it carries over scene reloads.

#include <string>

class TutoManager {
public:
    static inline std::string tuto;
};
