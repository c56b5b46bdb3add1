// The instruction sets the program may use, read once from the processor and
// from the CUBE2LATLON_CPU environment variable (scalar, avx2 or avx512 on
// x86-64; scalar, neon or sve on AArch64), which caps them. Every part that
// picks code by instruction set (the row sampler, the PNG filter choice) asks
// CpuPathAllows here, so one setting moves all of them and a test or benchmark
// can run each path in turn on one processor.
#pragma once

#include <span>
#include <string>

// Every path of every architecture. Each architecture's own list, in widening
// order, is CpuPathsOfThisArchitecture(); a path widens every path before it in
// that list. kAvx2 means AVX2 with FMA, BMI, BMI2 and F16C (every AVX2
// processor has them), kAvx512 AVX-512 F, VL, DQ and BW besides (every AVX-512
// processor but the Xeon Phi). kNeon is AArch64's Advanced SIMD (every AArch64
// processor has it), kSve the Scalable Vector Extension at a vector length of
// 128, 256 or 512 bits (those of every SVE processor made).
enum class CpuPath { kScalar, kAvx2, kAvx512, kNeon, kSve };

// "scalar", "avx2", "avx512", "neon" or "sve": the names CUBE2LATLON_CPU takes.
const char* CpuPathName(CpuPath path);

// The paths this build's architecture has, narrowest (kScalar) first.
std::span<const CpuPath> CpuPathsOfThisArchitecture();

// Whether this processor and operating system run the path (kScalar always; a
// path of another architecture never).
bool ProcessorRunsCpuPath(CpuPath path);

// The widest path the program may use: the widest this processor runs, capped by
// CUBE2LATLON_CPU. A setting that CpuPathRefusal refuses leaves only kScalar, so
// a library user who asked for a cap never gets wider code than asked.
CpuPath CpuPathCap();

// The processor's SVE vector length in bits, 0 where it has none (or this is
// not an AArch64 build).
int SveVectorBits();

// Whether path is within CpuPathCap(): of this architecture and no wider.
bool CpuPathAllows(CpuPath path);

// "" when CUBE2LATLON_CPU is unset, empty or names a path this processor runs;
// otherwise the one line a front end refuses to start with, e.g.
// "CUBE2LATLON_CPU=avx1 names no path (scalar, avx2 or avx512)".
std::string CpuPathRefusal();
