#pragma once
// A three-valued flag: a decision that may not have been taken yet.
namespace zk {

enum class Ternary : int { False = -1, Undefined = 0, True = 1 };

}  // namespace zk
