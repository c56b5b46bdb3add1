// The instruction sets the program may use, read once from the processor and
// from the CUBE2LATLON_CPU environment variable (scalar, avx2 or avx512), which
// caps them. Every part that picks code by instruction set (the row sampler,
// the PNG filter choice) asks CpuPathAllows here, so one setting moves all of
// them and a test or benchmark can run each path in turn on one processor.
#pragma once

#include <string>

// The paths in widening order; each includes the ones before it. kAvx2 means
// AVX2 with FMA, BMI, BMI2 and F16C (every AVX2 processor has them), kAvx512
// AVX-512 F, VL, DQ and BW besides (every AVX-512 processor but the Xeon Phi).
enum class CpuPath { kScalar = 0, kAvx2 = 1, kAvx512 = 2 };

// "scalar", "avx2" or "avx512": the names CUBE2LATLON_CPU takes.
const char* CpuPathName(CpuPath path);

// Whether this processor and operating system run the path (kScalar always).
bool ProcessorRunsCpuPath(CpuPath path);

// The widest path the program may use: the widest this processor runs, capped by
// CUBE2LATLON_CPU. A setting that CpuPathRefusal refuses leaves only kScalar, so
// a library user who asked for a cap never gets wider code than asked.
CpuPath CpuPathCap();

// Whether path is within CpuPathCap().
bool CpuPathAllows(CpuPath path);

// "" when CUBE2LATLON_CPU is unset, empty or names a path this processor runs;
// otherwise the one line a front end refuses to start with, e.g.
// "CUBE2LATLON_CPU=avx1 names no path (scalar, avx2 or avx512)".
std::string CpuPathRefusal();
