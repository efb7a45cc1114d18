/*
 * Routes messages through one process-wide sink, built on first use, that SetMessageSink swaps.
 */
#include "platform/files/message.h"

#include <cstdio>
#include <utility>

namespace win {

namespace {
MessageSink& TheMessageSink() {
  static MessageSink sink;
  return sink;
}
}  // namespace

MessageSink SetMessageSink(MessageSink sink) {
  return std::exchange(TheMessageSink(), std::move(sink));
}

int ShowMessage(const Message& message) {
  // Null strings become empty, as "%s" must not get a null pointer.
  const Message safe{message.caption ? message.caption : "", message.text ? message.text : "",
                     message.style};
  if (const MessageSink& sink = TheMessageSink()) return sink(safe);
  std::fprintf(stderr, "%s: %s\n", safe.caption, safe.text);
  // Masks off the icon bits: 0x34 gives 4, hence IDNO.
  return (safe.style & 0x0F) == MB_YESNO ? IDNO : IDOK;
}

}  // namespace win
