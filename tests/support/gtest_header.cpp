// Nothing of its own: the target that compiles GoogleTest's header once for
// every test program of a build (tests/CMakeLists.txt).
#include <gtest/gtest.h>
