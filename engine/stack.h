// The value stack: extended values, newest on top, and ErrorFlag.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/extended.h"

namespace zanvel {

struct StoredValue;  // a value as the stack holds it

// The engine's state. There is exactly one stack; the program that uses the engine owns it
// for its whole life (the window from its creation, the command-line tool from its start).
// Its values are reached only through the functions below. One run at a time, on one thread,
// uses it (engine/run.h); between runs the owner's thread reads it.

// Whether the latest failure that showed a message still stands (ErrorFlag): set by every
// such failure, cleared by a successful pop, by ClearStack and as a run starts.
bool ErrorFlagSet();

// The stack starts empty for a new owner (the window as it is created): what an earlier one
// left is freed. Unlike ClearStack it leaves ErrorFlag as it is.
void StartEmptyStack();

// Put v above the current top. Out of memory for the chunk it needs: throws std::bad_alloc
// and leaves the stack as it was (v is not pushed).
void PushValue(Extended v);

// Pop the top value into v and clear ErrorFlag. On an empty stack: show "スタックが空です", set
// ErrorFlag, return false and leave v alone.
bool PopValue(Extended& v);

// Drop every value (freeing their memory); leave the stack empty, ErrorFlag clear.
void ClearStack();

// Reading the stack; none of these changes it.
bool StackEmpty();
// The top value; the stack must not be empty.
Extended StackTopValue();
// The top value in the general number format, or empty text for an empty stack.
std::string TopValueText();
// The values from the top down.
std::vector<Extended> StackValues();
// The first `limit` values from the top down (all of them when there are fewer).
std::vector<Extended> StackValues(std::size_t limit);

// The number of values on the stack.
std::size_t StackDepth();

// The stack and ErrorFlag as they stand, put back as the scope ends: for a run that must leave
// its owner's state as it found it (the window's look at the stack after a word). The values
// are copied; the run in between may change the stack at will.
class PreservedStack {
 public:
  PreservedStack();
  ~PreservedStack();
  PreservedStack(const PreservedStack&) = delete;
  PreservedStack& operator=(const PreservedStack&) = delete;

 private:
  std::vector<Extended> values_;  // from the top down
  bool errorFlag_;
};

// How a stack value is written out: as the list shows it, in the general number format, or as
// its 80-bit pattern ("4000 C90FDAA22168C235").
enum class ValueNotation { General, Bits };
std::string ValueText(Extended v, ValueNotation notation = ValueNotation::General);

// The stack as the list shows it, from the top down: the first `limit` values (all of them
// when there are fewer).
std::vector<std::string> StackTexts(std::size_t limit = static_cast<std::size_t>(-1),
                                    ValueNotation notation = ValueNotation::General);

// The values from the top down one at a time, without a copy of the stack (for writing out a
// deep one). The stack must not change while a reader walks it.
class StackReader {
 public:
  StackReader();
  // The next value down into v; false (v unchanged) after the bottom one.
  bool Next(Extended& v);

 private:
  std::size_t chunk_;        // the memory chunk of the next value to read
  const StoredValue* next_;  // just above that value (or the chunk's start), or nullptr
};

// The stack's values from the top down as texts, one at a time, without a copy of the stack.
class StackTextReader {
 public:
  explicit StackTextReader(ValueNotation notation = ValueNotation::General) : notation_(notation) {}
  // The next value's text into `text`; false (text unchanged) after the bottom one.
  bool Next(std::string& text) {
    Extended v;
    if (!values_.Next(v)) return false;
    text = ValueText(v, notation_);
    return true;
  }

 private:
  StackReader values_;
  ValueNotation notation_;
};

}  // namespace zanvel
