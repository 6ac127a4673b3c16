// The message sink behind ShowMessage.
#include "platform/message.h"

#include <utility>

namespace zanvel {

namespace {
MessageSink& CurrentSink() {
  static MessageSink sink;
  return sink;
}
}  // namespace

void ShowMessage(std::string_view cp932Text) {
  if (CurrentSink()) CurrentSink()(cp932Text);
}

MessageSink SetMessageSink(MessageSink sink) {
  return std::exchange(CurrentSink(), std::move(sink));
}

}  // namespace zanvel
