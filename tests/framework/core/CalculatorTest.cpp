/*
 * Tests of comparison and boolean operators chosen at run time, of their text forms, and of the
 * numeric codes of a three-state value. One table of expected answers drives both the comparison
 * test and the text test. Operator codes outside the enumerations are passed on purpose to pin the
 * fallback: an error in the log and a harmless-looking result rather than an exception.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "engine/core/Log.h"
#include "framework/core/Calculator.h"
#include "framework/core/SerializableTimeSpan.h"
#include "framework/core/Ternary.h"

using zk::Calculator;
using Op = zk::Calculator::CompareOperation;
using BoolOp = zk::Calculator::BooleanOperation;

namespace {

class CalculatorTest : public ::testing::Test {
protected:
    // Errors are logged on purpose here, so stderr is silenced. The capture is emptied because
    // tests check exact error counts, and entries from an earlier test would spoil them.
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Log::ClearCapture();
    }
};

// Each operation over (less, equal, greater) pairs: the expected answers in that order.
struct CompareRow {
    Op op;
    const char* code;
    const char* mark;
    bool less, equal, greater;
};
// The order matters as well as the contents: the list of marks from Calculator is compared with
// these rows from top to bottom.
constexpr CompareRow kRows[] = {
    {Op::Equal, "EQ", "==", false, true, false},
    {Op::NotEqual, "NOT", "!=", true, false, true},
    {Op::Greater, "GT", ">", false, false, true},
    {Op::Less, "LT", "<", true, false, false},
    {Op::GreaterThanOrEqualTo, "GTE", ">=", false, true, true},
    {Op::LessThanOrEqualTo, "LTE", "<=", true, true, false},
};

TEST_F(CalculatorTest, CompareOperationsOverIntegersFloatsAndDurations) {
    using std::chrono::milliseconds;
    for (const CompareRow& r : kRows) {
        // The left value moves past a fixed 3, so 2, 3 and 4 give the less, equal and greater
        // columns in turn.
        EXPECT_EQ(Calculator::Calculate(2, r.op, 3), r.less) << r.code;
        EXPECT_EQ(Calculator::Calculate(3, r.op, 3), r.equal) << r.code;
        EXPECT_EQ(Calculator::Calculate(4, r.op, 3), r.greater) << r.code;
        EXPECT_EQ(Calculator::Calculate(-0.5f, r.op, 0.25f), r.less) << r.code;
        EXPECT_EQ(Calculator::Calculate(0.25f, r.op, 0.25f), r.equal) << r.code;
        EXPECT_EQ(Calculator::Calculate(milliseconds(5), r.op, milliseconds(1)), r.greater) << r.code;
        // One hour and sixty minutes must compare as equal: the length of time counts, not the
        // unit or the number stored with it.
        zk::SerializableTimeSpan hour(zk::TimeUnit::Hours, 1), minutes(zk::TimeUnit::Minutes, 60);
        EXPECT_EQ(Calculator::Calculate(hour, r.op, minutes), r.equal) << r.code;
    }
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
}

TEST_F(CalculatorTest, NaNSortsBelowNumbersAndEqualsItself) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The built-in operators answer false to all three of these checks. Calculate instead gives
    // NaN a fixed place below even -1e300.
    EXPECT_TRUE(Calculator::Calculate(nan, Op::Less, -1e300));
    EXPECT_TRUE(Calculator::Calculate(nan, Op::Equal, nan));
    EXPECT_TRUE(Calculator::Calculate(1.0, Op::Greater, nan));
}

TEST_F(CalculatorTest, BooleanOperations) {
    struct Row {
        // Two inputs, followed by the expected answers for And, Or and Xor.
        bool a, b, andR, orR, xorR;
    } rows[] = {{false, false, false, false, false},
                {false, true, false, true, true},
                {true, false, false, true, true},
                {true, true, true, true, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(Calculator::Calculate(r.a, BoolOp::And, r.b), r.andR);
        EXPECT_EQ(Calculator::Calculate(r.a, BoolOp::Or, r.b), r.orR);
        EXPECT_EQ(Calculator::Calculate(r.a, BoolOp::Xor, r.b), r.xorR);
    }
}

TEST_F(CalculatorTest, CodesAndSymbols) {
    std::vector<std::string> marks;
    for (const CompareRow& r : kRows) {
        EXPECT_EQ(Calculator::ToShortString(r.op), r.code);
        EXPECT_EQ(Calculator::ToMarkString(r.op), r.mark);
        marks.emplace_back(r.mark);
    }
    EXPECT_EQ(Calculator::MarkStringListOfCompareOp(), marks);
    // Built once: the same list every time.
    EXPECT_EQ(&Calculator::MarkStringListOfCompareOp(), &Calculator::MarkStringListOfCompareOp());
}

TEST_F(CalculatorTest, CodesOutsideTheEnumerationLogAndPass) {
    const auto badOp = static_cast<Op>(9);
    EXPECT_TRUE(Calculator::Calculate(3, badOp, 4));
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "unexpected operation type 9"));

    // And, Or and Xor would each give false for two false inputs, so true can only come from the
    // fallback.
    EXPECT_TRUE(Calculator::Calculate(false, static_cast<BoolOp>(-1), false));
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "unexpected operation type -1"));
    EXPECT_EQ(Calculator::ToShortString(static_cast<Op>(6)), "");
    EXPECT_EQ(Calculator::ToMarkString(static_cast<Op>(-2)), "");
    // Two errors from Calculate and one from each of the two text functions, which return an empty
    // string for an unknown code.
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 4u);
}

TEST(Ternary, CodesAreFixed) {
    EXPECT_EQ(static_cast<int>(zk::Ternary::False), -1);
    // Undefined is zero, so a value-initialized Ternary starts as Undefined rather than as False.
    EXPECT_EQ(static_cast<int>(zk::Ternary::Undefined), 0);
    EXPECT_EQ(static_cast<int>(zk::Ternary::True), 1);
}

}  // namespace
