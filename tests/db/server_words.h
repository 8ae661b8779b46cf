#pragma once
// The server's own words, for tests that check how they reach the user: a server that answers
// in Japanese, and what it says when it refuses a statement, read as a row of a query rather
// than through the diagnostics under test.
#include <string>

namespace tavora::testing {

// While it lives, new sessions of tavora_user get the server's messages in Japanese.
class JapaneseServerMessages {
 public:
  JapaneseServerMessages();
  ~JapaneseServerMessages();
  JapaneseServerMessages(const JapaneseServerMessages&) = delete;
  JapaneseServerMessages& operator=(const JapaneseServerMessages&) = delete;
};

// The message text with which the server, answering in Japanese, refuses the statement (UTF-8).
std::string JapaneseRefusalOf(const std::string& statement);

}  // namespace tavora::testing
