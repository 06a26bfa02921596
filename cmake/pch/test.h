// Precompiled for each test program: the standard headers and GoogleTest,
// which nearly every test file includes. No Qt header: they define `slots`,
// `signals` and `emit`, which files without Qt may use as names. Each file
// still includes what it uses (the build without precompiled headers proves
// it).
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
