// Messages to the user from the layers that read and write question files, which do not know
// what shows them: the drill shows message boxes, the checker collects findings, a test keeps
// a record. The program installs the sink once at its start.
#pragma once

#include <functional>

#include "platform/files/wintypes.h"

namespace win {

// Message styles and answers.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

/// A message as the program shows it, kept together as data: caption, text and style.
struct Message {
  const char* caption;
  const char* text;
  UINT style;
};

/// Takes a message and returns the answer: IDOK, or IDYES / IDNO with MB_YESNO.
using MessageSink = std::function<int(const Message& message)>;

/// Sets the sink (an empty one returns to the default) and returns the one it replaces.
MessageSink SetMessageSink(MessageSink sink);

/// Hands `message` to the sink and returns its answer. With no sink set, the message goes to
/// standard error as "caption: text" and the answer is IDOK, or IDNO to a question, so that a
/// program without windows neither blocks nor agrees to what it never asked.
int ShowMessage(const Message& message);

}  // namespace win
