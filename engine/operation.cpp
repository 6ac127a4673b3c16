// The operand convention, in one place for every operation.
#include "engine/operation.h"

#include "engine/messages.h"
#include "engine/stack.h"
#include "platform/fpfault.h"

namespace zanvel {

namespace {
// Merges the call operators of the lambdas into one overload set, so std::visit picks the handler
// by the type the variant holds; a new shape in Operation without a lambda below does not compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;
}  // namespace

void PushResult(Extended v) {
  // Must precede the push, so that a faulted result stays off the stack.
  CheckFpFlags(v);
  PushValue(v);
}

// The empty Result makes RunOperation skip PushResult, and with it the flag test.
Result RejectOutOfRange() {
  ReportFailure(EngineMessage::OutOfRange);
  return std::nullopt;
}

void RunOperation(const Operation& operation) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [](NullaryOp op) {
                   // Flags left by earlier arithmetic would otherwise be blamed on this operation.
                   ClearFpFlags();
                   PushResult(op());
                 },
                 [](UnaryOp op) {
                   Extended x;
                   if (!PopValue(x)) return;
                   ClearFpFlags();
                   if (const Result r = op(x)) PushResult(*r);
                 },
                 [](BinaryOp op) {
                   Extended x;
                   Extended y;
                   if (!PopValue(x) || !PopValue(y)) return;  // x is lost when y fails
                   ClearFpFlags();
                   // With 2 beneath 3, Power gets y = 2 and x = 3 and gives about 8; swapped
                   // operands would give 9.
                   if (const Result r = op(y, x)) PushResult(*r);
                 },
                 [](UnaryValueOp op) {
                   Extended x;
                   if (!PopValue(x)) return;
                   ClearFpFlags();
                   // No empty case here: even after reporting a failure, such a routine's value is
                   // pushed.
                   PushResult(op(x));
                 },
                 [](BinaryValueOp op) {
                   Extended x;
                   Extended y;
                   if (!PopValue(x) || !PopValue(y)) return;  // x is lost when y fails
                   ClearFpFlags();
                   PushResult(op(y, x));
                 },
                 [](WholeStackOp op) {
                   ClearFpFlags();
                   // Nothing is tested after this call, so the operation must send its own result
                   // through PushResult.
                   op();
                 },
             },
             operation);
}

}  // namespace zanvel
