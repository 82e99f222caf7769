/*
 * Holds the non-template half of the operator evaluator: the boolean operators, the two text forms
 * of a comparison and the shared error log. Each switch returns from its cases and has no default,
 * so a value cast from a code outside the enumeration drops out below it, is logged and gets a
 * fallback: true from Calculate, an empty string from the text forms.
 */
#include "framework/core/Calculator.h"

#include "engine/core/Log.h"

namespace zk {

void Calculator::LogUnexpected(int code) { engine::Log::ErrorF("unexpected operation type {0}", code); }

bool Calculator::Calculate(bool value1, BooleanOperation operation, bool value2) {
    switch (operation) {
        case BooleanOperation::And: return value1 && value2;
        case BooleanOperation::Or: return value1 || value2;
        // On two bools, != is exclusive or: true with false gives true, true with true gives
        // false.
        case BooleanOperation::Xor: return value1 != value2;
    }
    LogUnexpected(static_cast<int>(operation));
    return true;
}

std::string Calculator::ToShortString(CompareOperation operation) {
    switch (operation) {
        case CompareOperation::Equal: return "EQ";
        case CompareOperation::NotEqual: return "NOT";
        case CompareOperation::Greater: return "GT";
        case CompareOperation::Less: return "LT";
        case CompareOperation::GreaterThanOrEqualTo: return "GTE";
        case CompareOperation::LessThanOrEqualTo: return "LTE";
    }
    LogUnexpected(static_cast<int>(operation));
    return "";
}

std::string Calculator::ToMarkString(CompareOperation operation) {
    switch (operation) {
        case CompareOperation::Equal: return "==";
        case CompareOperation::NotEqual: return "!=";
        case CompareOperation::Greater: return ">";
        case CompareOperation::Less: return "<";
        case CompareOperation::GreaterThanOrEqualTo: return ">=";
        case CompareOperation::LessThanOrEqualTo: return "<=";
    }
    LogUnexpected(static_cast<int>(operation));
    return "";
}

const std::vector<std::string>& Calculator::MarkStringListOfCompareOp() {
    static const std::vector<std::string> markStringList = [] {
        std::vector<std::string> list;
        // Counts through the codes from Equal (0) to LessThanOrEqualTo (5), so a symbol's index is
        // its code: entry 4 is ">=". An operation added after the last one needs this bound moved
        // as well.
        for (int code = static_cast<int>(CompareOperation::Equal);
             code <= static_cast<int>(CompareOperation::LessThanOrEqualTo); ++code)
            list.push_back(ToMarkString(static_cast<CompareOperation>(code)));
        return list;
    }();
    return markStringList;
}

}  // namespace zk
