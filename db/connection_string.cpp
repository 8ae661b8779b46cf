/*
 * Composes the ODBC connection string for the Tavora data source from the stored password, kept
 * shifted, and connects a Connection with it. Scramble and Descramble add and subtract the same
 * shift for each position, so one undoes the other. The password is descrambled anew each time a
 * string is composed.
 */
#include "db/connection_string.h"

#include "db/scrambled_password.h"

namespace tavora {

namespace {

// Positions 1, 2, 3, 4, 5 give shifts 1, 2, 3, 4, 1; a multiple of 4 gives 4, not 0.
char16_t Shift(std::size_t position) {  // position counted from 1
  const auto k = position % 4;
  return static_cast<char16_t>(k == 0 ? 4 : k);
}

}  // namespace

std::u16string Descramble(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The char16_t cast wraps modulo 65536. Scramble turns u"ab" into "bd", and this turns it back
    // into "ab".
    result += static_cast<char16_t>(text[i] - Shift(i + 1));
  }
  return result;
}

std::u16string Scramble(std::u16string_view password) {
  std::u16string result;
  result.reserve(password.size());
  for (std::size_t i = 0; i < password.size(); ++i) {
    result += static_cast<char16_t>(password[i] + Shift(i + 1));
  }
  return result;
}

std::u16string StoredScrambledPassword() {
  return std::u16string(std::begin(kStoredScrambledPassword), std::end(kStoredScrambledPassword));
}

std::u16string ComposeConnectionString() {
  return ComposeConnectionString(StoredScrambledPassword());
}

std::u16string ComposeConnectionString(std::u16string_view storedScrambledPassword) {
  std::u16string s = u"Provider=MSDASQL.1;";
  s += u"Password=";
  s += Descramble(storedScrambledPassword);
  s += u";";
  s += u"Persist Security Info=True;User ID=";
  s += u"tavora_user";
  s += u";";
  s += u"Data Source=";
  s += kDataSourceName;
  s += u";";
  return s;
}

void ConnectTavora(Connection& con) {
  con.SetConnectionString(ComposeConnectionString());
  con.SetConnected(true);
}

}  // namespace tavora
