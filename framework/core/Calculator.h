#pragma once
// Comparison and boolean operators named by code in configurable rules (show conditions,
// achievements). A code outside the enumeration never throws: it logs and passes (true), so
// a misconfigured rule does not block.
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Reflection.h"

namespace zk {

class Calculator {
public:
    enum class CompareOperation : int {
        Equal = 0,
        NotEqual = 1,
        Greater = 2,
        Less = 3,
        GreaterThanOrEqualTo = 4,
        LessThanOrEqualTo = 5,
    };
    enum class BooleanOperation : int { And = 0, Or = 1, Xor = 2 };

    // For anything ordered by < and == (integers, floats, durations). Floats order as the
    // framework has always ordered them: NaN below every number and equal to itself.
    template <class T>
    static bool Calculate(const T& value1, CompareOperation operation, const T& value2) {
        int c = Compare(value1, value2);
        switch (operation) {
            case CompareOperation::Equal: return c == 0;
            case CompareOperation::NotEqual: return c != 0;
            case CompareOperation::Greater: return c > 0;
            case CompareOperation::Less: return c < 0;
            case CompareOperation::GreaterThanOrEqualTo: return c >= 0;
            case CompareOperation::LessThanOrEqualTo: return c <= 0;
        }
        LogUnexpected(static_cast<int>(operation));
        return true;
    }
    static bool Calculate(bool value1, BooleanOperation operation, bool value2);

    // "EQ", "NOT", "GT", "LT", "GTE", "LTE"; empty for an unknown code.
    static std::string ToShortString(CompareOperation operation);
    // "==", "!=", ">", "<", ">=", "<="; empty for an unknown code.
    static std::string ToMarkString(CompareOperation operation);
    // The symbols of all operations in code order; built once.
    static const std::vector<std::string>& MarkStringListOfCompareOp();

private:
    template <class T>
    static int Compare(const T& a, const T& b) {
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(a) || std::isnan(b)) return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
        }
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    static void LogUnexpected(int code);
};

}  // namespace zk

// Content may name these values as well as give their codes.
ZK_ENUM_NAMES(zk::Calculator::CompareOperation, {"Equal", zk::Calculator::CompareOperation::Equal},
              {"NotEqual", zk::Calculator::CompareOperation::NotEqual},
              {"Greater", zk::Calculator::CompareOperation::Greater}, {"Less", zk::Calculator::CompareOperation::Less},
              {"GreaterThanOrEqualTo", zk::Calculator::CompareOperation::GreaterThanOrEqualTo},
              {"LessThanOrEqualTo", zk::Calculator::CompareOperation::LessThanOrEqualTo})
