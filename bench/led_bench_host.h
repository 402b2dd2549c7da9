#pragma once
// The module host and temporary names of the LED module benchmarks.
#include "bench_files.h"

namespace led_bench {

using bench_files::BenchHost;
using bench_files::TempPath;

} // namespace led_bench
