#pragma once
// Failing indexes nested in indexes, each queried and then accessed: an index
// that only computes fails again the same way after the same calls; one that
// calls the host (BUMP, FAIL of support/BothWays.h), or runs where the host
// pumps, is evaluated again.

namespace testing_support {

inline constexpr const char* kNestedFailingIndexes[] = {
    "ARRAY(A, 2); X := 1; RESULT := A[(A[(A[(X + 1) DIV 0] = 0)] + X = 0)] + 1",
    "ARRAY(A, 2); X := 1; RESULT := A[(A[(A[X * 0 + X DIV (X - 1)] = 0)] = 0)]",
    "ARRAY(A, 2); X := 1; RESULT := A[(A[(A[BUMP(X) DIV 0] = 0)] = 0)]",
    "ARRAY(A, 2); X := 1; RESULT := A[(A[(A[(X + 1) DIV FAIL(1)] = X + 1)] = 0)]",
    "ARRAY(A, 2); X := 1; RESULT := A[(A[(A['x'] = X + 1)] = X + 2)]",
    "ARRAY(A, 2); A[0] := 1; X := 0; RESULT := A[(A[(A[X] = 1) + (X DIV X)] = 0)]",
    "ARRAY(A, 2); FOR I := 1 TO 3 DO X := TYPE(A[(A[(I + 1) DIV 0] = 0)]) + I",
    "CONST C = A[(A[(A[(2 + 1) DIV 0] = 0)] = 1)]",
    "ARRAY(A, 2); RESULT := A[(A[(A[TRUNC(NOW) * 0 DIV 0] = 0)] = 0)]",
};

}  // namespace testing_support
