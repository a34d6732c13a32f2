#include "presentation/DummyScript.hpp"

// Everything lives in the header: the component has no behaviour of its own.
