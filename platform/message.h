// The engine's modal message box, as a replaceable sink.
#pragma once

#include <functional>
#include <string_view>

namespace zanvel {

// Receives one message text in CP932 and returns when the user has seen it (a modal box in the
// window, a line on standard error in the command-line tool, a recorder in tests).
using MessageSink = std::function<void(std::string_view cp932Text)>;

// Show a message: calls the current sink. With no sink installed the message is dropped.
void ShowMessage(std::string_view cp932Text);

// Install a sink and return the one it replaces.
MessageSink SetMessageSink(MessageSink sink);

// Installs a sink for the life of a scope and puts the previous one back afterwards.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink sink) : previous_(SetMessageSink(std::move(sink))) {}
  ~ScopedMessageSink() { SetMessageSink(std::move(previous_)); }
  // The sink that was installed before this one.
  const MessageSink& Previous() const { return previous_; }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink previous_;
};

}  // namespace zanvel
