#pragma once
// Heap allocations made through operator new in this test binary so far (tests/support/CountedNew.cpp replaces it).
// C libraries that call malloc themselves are not counted.

namespace testsupport {
long AllocationsSoFar();
} // namespace testsupport
